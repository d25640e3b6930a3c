float Helper_FMin(float x, float y)
{
    return isnan(x) ? y : (isnan(y) ? x : min(x, y));
}

float Helper_FMax(float x, float y)
{
    return isnan(x) ? y : (isnan(y) ? x : max(x, y));
}
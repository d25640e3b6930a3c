double Helper_FMin(double x, double y)
{
    return isnan(x) ? y : (isnan(y) ? x : min(x, y));
}

double Helper_FMax(double x, double y)
{
    return isnan(x) ? y : (isnan(y) ? x : max(x, y));
}
float Helper_SwizzleAdd(float x, float y, int mask)
{
    vec4 xLut = vec4(1.0, -1.0, 1.0, 0.0);
    vec4 yLut = vec4(1.0, 1.0, -1.0, 1.0);
    int lane = int($SUBGROUP_INVOCATION$ & 3u);
    int lutIdx = (mask >> ((3 - lane) * 2)) & 3;
    return x * xLut[lutIdx] + y * yLut[lutIdx];
}
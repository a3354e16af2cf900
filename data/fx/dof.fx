// dof.fx: the frame's post-processing, full-screen passes over pictures the
// scene was drawn into. Bloom: the scene filtered down to a quarter and a
// sixteenth of the screen, its bright parts kept, blurred each way and added to
// the scene. Depth of field: each pixel blurred over a disc as large as its
// blur amount from the depth target (red: how far it lies from the focus,
// green: its depth). Motion blur: the picture blended with the previous one.
// Vertices are the quad's pixel positions (x, y, z, w) and texture coordinates;
// viewportScale and viewportBias turn pixels into clip space.
//
// The offset tables are written in pixels; the program turns each annotated
// table into texels of its target once the screen size is known: "H" and "V"
// for the blur at a sixteenth, the plain one for a quarter of the screen.

uniform float g_fBloomCone = 4.0;     // the bright pass's exponent over what passes the threshold
uniform float g_fBloomPower = 0.35;   // how much of the glow is added
// The brightness (of the brightest channel) from which a part starts to glow,
// and where it glows fully. Darker parts give no glow at all, whatever the
// exponent: a world's small exponent widens the glow of its bright parts and
// never lifts its dark ones.
uniform float g_fBloomThreshold = 0.55;
uniform float g_fBloomKnee = 0.9;
uniform float fMotionBlurCoef = 0.6;  // the previous picture's share
uniform float maxCoC = 2.0;           // the largest blur radius, in pixels

// The depth passes' focus values; the post-processing only names them here.
uniform float g_FocalRange = 1.0;
uniform float g_FocalDist = 0.0;

uniform vec4 viewportScale = vec4(1.0, 1.0, 1.0, 1.0);
uniform vec4 viewportBias = vec4(0.0, 0.0, 0.0, 0.0);

// The depth-of-field disc: offsets within a unit circle, in texels of the screen.
uniform vec4 filterTaps[12];

// The blur, 13 taps each way (pixels of a sixteenth of the screen).
uniform vec2 g_BloomPixelsH[13] = vec2[13](vec2(-6.0, 0.0), vec2(-5.0, 0.0), vec2(-4.0, 0.0), vec2(-3.0, 0.0),
                                           vec2(-2.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 0.0), vec2(1.0, 0.0),
                                           vec2(2.0, 0.0), vec2(3.0, 0.0), vec2(4.0, 0.0), vec2(5.0, 0.0),
                                           vec2(6.0, 0.0));
uniform vec2 g_BloomTexelsH[13] < string ConvertPixelsToTexelsH = "g_BloomPixelsH"; >;
uniform vec2 g_BloomPixelsV[13] = vec2[13](vec2(0.0, -6.0), vec2(0.0, -5.0), vec2(0.0, -4.0), vec2(0.0, -3.0),
                                           vec2(0.0, -2.0), vec2(0.0, -1.0), vec2(0.0, 0.0), vec2(0.0, 1.0),
                                           vec2(0.0, 2.0), vec2(0.0, 3.0), vec2(0.0, 4.0), vec2(0.0, 5.0),
                                           vec2(0.0, 6.0));
uniform vec2 g_BloomTexelsV[13] < string ConvertPixelsToTexelsV = "g_BloomPixelsV"; >;

// The down-filter: a 4 x 4 box in pixels of a quarter of the screen. Going from
// a quarter to a sixteenth it averages each block exactly; from the whole
// screen to a quarter every tap lands between four pixels, so 64 pixels
// spread over the wider block are averaged.
uniform vec2 g_DownPixels[16] = vec2[16](vec2(-1.5, -1.5), vec2(-0.5, -1.5), vec2(0.5, -1.5), vec2(1.5, -1.5),
                                         vec2(-1.5, -0.5), vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(1.5, -0.5),
                                         vec2(-1.5, 0.5), vec2(-0.5, 0.5), vec2(0.5, 0.5), vec2(1.5, 0.5),
                                         vec2(-1.5, 1.5), vec2(-0.5, 1.5), vec2(0.5, 1.5), vec2(1.5, 1.5));
uniform vec2 g_DownTexels[16] < string ConvertPixelsToTexels = "g_DownPixels"; >;

uniform sampler2D tSceneColor;
uniform sampler2D tBloomBlur;
uniform sampler2D tBlurDepth;

sampler tSceneColor { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; }
sampler tBloomBlur { MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; }
sampler tBlurDepth { MinFilter = POINT; MagFilter = POINT; MipFilter = NONE; AddressU = CLAMP; AddressV = CLAMP; }

attribute vec4 inPosition;
attribute vec2 inTexCoord0;

varying vec2 vTexCoord;

#ifdef VERTEX
vec4 QuadVS() {
    vTexCoord = inTexCoord0;
    return inPosition * viewportScale + viewportBias;
}
#endif

#ifdef FRAGMENT
// Where this pixel's centre lies in the source. The quad's corners sit half a
// pixel of the whole screen before the pixel edges, which puts pixel centres
// on texel centres at full size; a smaller target needs half of its own pixel,
// and the rest is added here (one pixel's step in the coordinates is one texel
// of the target). Without it every pass at a sixteenth would creep half a
// texel towards the top left.
vec2 PixelCentre() {
    vec2 step = abs(vec2(dFdx(vTexCoord.x), dFdy(vTexCoord.y)));
    return vTexCoord + 0.5 * (step - abs(viewportScale.xy) * 0.5);
}

vec4 DownFilterPS() {
    vec2 uv = PixelCentre();
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 16; ++i) sum += texture(tSceneColor, uv + g_DownTexels[i]).rgb;
    return vec4(sum / 16.0, 1.0);
}

// The bright parts only: a part's share of glow rises from nothing at the
// threshold to all of it at the knee, and the exponent shapes what glows.
vec4 BrightPassPS() {
    vec2 uv = PixelCentre();
    vec3 colour = texture(tSceneColor, uv).rgb;
    float level = max(colour.r, max(colour.g, colour.b));
    float share = smoothstep(g_fBloomThreshold, g_fBloomKnee, level);
    return vec4(pow(colour, vec3(max(g_fBloomCone, 0.0))) * share, 1.0);
}

// Gaussian weights over the 13 taps (a deviation of two texels).
float BlurWeight(int i) {
    float d = float(i - 6);
    return exp(-d * d / 8.0);
}

vec4 BloomHorizontalPS() {
    vec2 uv = PixelCentre();
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < 13; ++i) {
        float w = BlurWeight(i);
        sum += texture(tSceneColor, uv + g_BloomTexelsH[i]).rgb * w;
        total += w;
    }
    return vec4(sum / total, 1.0);
}

vec4 BloomVerticalPS() {
    vec2 uv = PixelCentre();
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < 13; ++i) {
        float w = BlurWeight(i);
        sum += texture(tSceneColor, uv + g_BloomTexelsV[i]).rgb * w;
        total += w;
    }
    return vec4(sum / total, 1.0);
}

vec4 CombinePS() {
    vec2 uv = PixelCentre();
    vec3 scene = texture(tSceneColor, uv).rgb;
    vec3 glow = texture(tBloomBlur, uv).rgb;
    return vec4(scene + glow * g_fBloomPower, 1.0);
}

// Each pixel over a disc of its own blur amount. A tap nearer than the pixel
// counts only as far as it is blurred itself, so a sharp object in front does
// not bleed into the blurred background around it.
vec4 FilterDoFPS() {
    vec2 uv = PixelCentre();
    vec2 centre = texture(tBlurDepth, uv).rg;
    float radius = centre.r * maxCoC;
    vec3 sum = texture(tSceneColor, uv).rgb;
    float total = 1.0;
    for (int i = 0; i < 12; ++i) {
        vec2 at = uv + filterTaps[i].xy * radius;
        vec2 tap = texture(tBlurDepth, at).rg;
        float w = tap.g < centre.g ? tap.r : 1.0;
        sum += texture(tSceneColor, at).rgb * w;
        total += w;
    }
    return vec4(sum / total, 1.0);
}

vec4 MotionBlurPS() {
    vec2 uv = PixelCentre();
    vec3 now = texture(tSceneColor, uv).rgb;
    vec3 before = texture(tBloomBlur, uv).rgb;
    return vec4(mix(now, before, fMotionBlurCoef), 1.0);
}

vec4 ToScreenPS() {
    vec2 uv = PixelCentre();
    return vec4(texture(tSceneColor, uv).rgb, 1.0);
}
#endif

technique DownFilter {
    pass p0 {
        vertex = QuadVS;
        fragment = DownFilterPS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

technique BrightPass {
    pass p0 {
        vertex = QuadVS;
        fragment = BrightPassPS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

technique BloomHorizontal {
    pass p0 {
        vertex = QuadVS;
        fragment = BloomHorizontalPS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

technique BloomVertical {
    pass p0 {
        vertex = QuadVS;
        fragment = BloomVerticalPS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

technique Combine {
    pass p0 {
        vertex = QuadVS;
        fragment = CombinePS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

technique MotionBlur {
    pass p0 {
        vertex = QuadVS;
        fragment = MotionBlurPS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

technique ToScreen {
    pass p0 {
        vertex = QuadVS;
        fragment = ToScreenPS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

technique FilterDoF {
    pass p0 {
        vertex = QuadVS;
        fragment = FilterDoFPS;
        ZEnable = FALSE;
        ZWriteEnable = FALSE;
        AlphaBlendEnable = FALSE;
        AlphaTestEnable = FALSE;
        StencilEnable = FALSE;
        CullMode = NONE;
    }
}

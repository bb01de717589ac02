// The lightning arc of the panel's left screen. JUCE's custom-shader mechanism prepends the
// declarations of pixelPos (the fragment's position in the target's pixels) and pixelAlpha; the
// text carries no version line and uses float arithmetic only, so it compiles in the default
// compatibility context.

uniform vec2 iResolution;
uniform vec2 location;
uniform float zoom;
uniform float note;
uniform float volume;
uniform float lightning;
uniform float maximize;
uniform vec2 ellipsesize;
uniform float colorred;
uniform float colorblue;

// Pseudo-random gradient of a lattice point, each component in -0.5..0.5.
vec3 arc_gradient (vec3 m)
{
    float j = 4096.0 * sin (dot (m, vec3 (17.0, 59.4, 15.0)));
    vec3 r;
    r.z = fract (512.0 * j);
    j *= 0.125;
    r.x = fract (512.0 * j);
    j *= 0.125;
    r.y = fract (512.0 * j);
    return r - 0.5;
}

// 3-D simplex noise.
float arc_simplex (vec3 p)
{
    vec3 s = floor (p + dot (p, vec3 (0.3333333)));
    vec3 x0 = p - s + dot (s, vec3 (0.1666667));
    vec3 e = step (vec3 (0.0), x0 - x0.yzx);
    vec3 i1 = e * (1.0 - e.zxy);
    vec3 i2 = 1.0 - e.zxy * (1.0 - e);
    vec3 x1 = x0 - i1 + 0.1666667;
    vec3 x2 = x0 - i2 + 0.3333333;
    vec3 x3 = x0 - 1.0 + 0.5;
    vec4 w = max (0.6 - vec4 (dot (x0, x0), dot (x1, x1), dot (x2, x2), dot (x3, x3)), 0.0);
    w = w * w;
    w = w * w;
    vec4 d = vec4 (dot (arc_gradient (s), x0), dot (arc_gradient (s + i1), x1),
                   dot (arc_gradient (s + i2), x2), dot (arc_gradient (s + 1.0), x3));
    return 52.0 * dot (w, d);
}

// Four octaves of noise.
float arc_octaves (vec3 m)
{
    return 0.5333333 * arc_simplex (m) + 0.2666667 * arc_simplex (2.0 * m)
         + 0.1333333 * arc_simplex (4.0 * m) + 0.0666667 * arc_simplex (8.0 * m);
}

float arc_inside (float x)
{
    return 1.0 - smoothstep (0.0, 0.01, x);
}

void main()
{
    vec2 P = pixelPos;

    // The screen: a black rounded box with a dark grey rim.
    vec2 u = (2.0 * P - iResolution) / iResolution.y;
    u.y -= 2.0 * location.y - 1.0;
    u.x -= (2.0 * location.x - 1.0) * iResolution.x / iResolution.y;
    float d = length (max (abs (u) - ellipsesize + 0.03, 0.0)) - 0.03;
    vec4 c = vec4 (0.0);
    c = mix (c, vec4 (0.0, 0.0, 0.0, 1.0), arc_inside (d));
    c = mix (c, vec4 (0.0, 0.0, 0.0, 1.0), clamp (arc_inside (d - 0.08) - arc_inside (d), 0.0, 1.0));
    c = mix (c, vec4 (0.1, 0.1, 0.1, 1.0), clamp (arc_inside (d - 0.11) - arc_inside (d - 0.08), 0.0, 1.0));

    // The arc runs along the screen; the noise bends it.
    vec2 a = P / iResolution - (location - 0.5);
    a = a.yx;
    a = 2.0 * a - 1.0;
    a *= zoom;
    a.y *= clamp (1.5 - 0.8 * volume, 0.0, 1.0);
    vec3 q = vec3 (P.x / iResolution.y * note, P.y / iResolution.y * note, 0.4 * lightning);
    float intensity = volume * arc_octaves (10.0 * q + 12.0);
    float e = clamp (0.15 - 0.16 * a.x * a.x, 0.0, 1.0);
    float y = abs (a.y - intensity * e);
    float g = pow (y, maximize);
    // The fourth power as a product: pow() of a negative base is undefined in GLSL.
    float t = 1.6 * (1.0 - g);
    float h = t * t * t * t;
    vec4 s = vec4 (h * colorblue, 0.7 * h, h * colorred, 1.0);
    c = mix (c, s, 1.0 - smoothstep (0.0, 0.03, d - 0.02));
    gl_FragColor = c;
}

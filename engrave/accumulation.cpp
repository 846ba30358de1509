// The accumulation targets, the scaling shader and the passes of the anti-aliasing.
#include "engrave/accumulation.h"
#include "engrave/pane_geometry.h"

#include "engrave/codes.h"

#include <glad/gl.h>

// GL object names; 0 means none, which both clean-up functions check before deleting.
uint32_t fbo_rgb, fbo_rgb_tex, fbo_float, fbo_float_tex, fbo_shader;

namespace {

int fb_width, fb_height; // the window framebuffer the targets were made for

// Allocates an uninitialised w x h texture with linear filtering and attaches it as colour
// attachment 0 of a new framebuffer, which is left bound; the caller rebinds the default
// framebuffer.
void MakeTarget(GLuint& fbo, GLuint& tex, GLint internal_format, GLenum type, int w, int h)
{
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, w, h, 0, GL_RGB, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
}

// Draws a texture of the window's size over the pane area (right of the side panel) through the scaling shader.
void DrawScaled(GLuint tex, float scale)
{
    // Both matrices are pushed here and popped at the end, so the caller's projection and
    // model-view survive the draw.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(kSidePanelWidth, fb_width, 0, fb_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glUseProgram(fbo_shader);
    glUniform1f(glGetUniformLocation(fbo_shader, "scale"), scale);
    glUniform1i(glGetUniformLocation(fbo_shader, "tex"), 0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex);
    // The projection spans the pane area in window pixels and s0 starts the texture at the same x,
    // so texels map one to one: with a 1200-pixel window and a 200-pixel panel, s0 is 1/6.
    const float w = static_cast<float>(fb_width), h = static_cast<float>(fb_height), s0 = kSidePanelWidth / w;
    glBegin(GL_QUADS);
    glTexCoord2f(s0, 0), glVertex2f(kSidePanelWidth, 0);
    glTexCoord2f(1, 0), glVertex2f(w, 0);
    glTexCoord2f(1, 1), glVertex2f(w, h);
    glTexCoord2f(s0, 1), glVertex2f(kSidePanelWidth, h);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace

void InitAccumBuffer(int w, int h)
{
    // Deleting first lets a resize call this again without keeping the old targets alive.
    CleanUpAccumBuffer();
    fb_width = w, fb_height = h;
    MakeTarget(fbo_rgb, fbo_rgb_tex, GL_RGB8, GL_UNSIGNED_BYTE, w, h);
    // The sum is kept in 16 bits per channel; with 25 samples each pass adds at most 1/25 of full
    // intensity, which an 8-bit target would hold in only about ten levels.
    MakeTarget(fbo_float, fbo_float_tex, GL_RGB16, GL_UNSIGNED_SHORT, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CleanUpAccumBuffer()
{
    // Only nonzero names are deleted and each is reset to 0, so this can run before any
    // InitAccumBuffer or twice in a row.
    for (uint32_t* fbo : { &fbo_rgb, &fbo_float })
        if (*fbo) glDeleteFramebuffers(1, fbo), *fbo = 0;
    for (uint32_t* tex : { &fbo_rgb_tex, &fbo_float_tex })
        if (*tex) glDeleteTextures(1, tex), *tex = 0;
}

void InitAccumBufferShader()
{
    // The fragment shader multiplies each sampled colour by scale; the vertex shader passes the
    // fixed-function transform and texture coordinate through.
    const char* vertex = "void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }";
    const char* fragment = "uniform sampler2D tex; uniform float scale; void main() { gl_FragColor = "
                           "texture2D(tex, gl_TexCoord[0].st) * scale; }";
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER), fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &vertex, nullptr);
    glShaderSource(fs, 1, &fragment, nullptr);
    glCompileShader(vs);
    glCompileShader(fs);
    fbo_shader = glCreateProgram();
    glAttachShader(fbo_shader, vs);
    glAttachShader(fbo_shader, fs);
    glLinkProgram(fbo_shader);
    // Once linked, the shaders are only flagged for deletion; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
}

void CleanUpAccumBufferShader()
{
    if (fbo_shader) glDeleteProgram(fbo_shader);
    fbo_shader = 0;
}

void SetProjectionMatrix(float pan_x, float pan_y, float zoom, int pass, bool clear)
{
    // The pane's width, not the window's, goes to JitteredBounds, matching the viewport the passes
    // set.
    const ProjectionBounds b = JitteredBounds(pan_x, pan_y, zoom, pass, PaneWidth(fb_width), fb_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(b.left, b.right, b.bottom, b.top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (clear) glClear(GL_COLOR_BUFFER_BIT);
}

void AccumulatePass(int pass, float pan_x, float pan_y, float zoom, const uint8_t background[3], bool low_quality)
{
    glViewport(kSidePanelWidth, 0, PaneWidth(fb_width), fb_height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_rgb);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1);
    SetProjectionMatrix(pan_x, pan_y, zoom, pass, true);
    codes.DrawBuffers(low_quality);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_float);
    // Pass 0 overwrites the 16-bit target, dropping the previous sum; later passes add to it with
    // GL_ONE, GL_ONE.
    if (pass > 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glDisable(GL_BLEND);
    }
    // Each pass adds 1/num_samples of its picture, so a full run of num_samples passes sums to
    // their plain mean.
    DrawScaled(fbo_rgb_tex, 1.0f / static_cast<float>(num_samples));
    // Restores the usual alpha blend function with blending off, and leaves the default
    // framebuffer bound for the caller.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CompositeAccumulation(int passes)
{
    // Before any pass nothing is drawn, which also keeps the scale below from dividing by zero.
    if (passes <= 0) return;
    glViewport(kSidePanelWidth, 0, PaneWidth(fb_width), fb_height);
    glDisable(GL_BLEND);
    // The target holds passes pictures at weight 1/num_samples each, so num_samples/passes turns
    // the sum into their mean: after 5 of 25 passes the scale is 5.
    DrawScaled(fbo_float_tex, static_cast<float>(num_samples) / static_cast<float>(passes));
}

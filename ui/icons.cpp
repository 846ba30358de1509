// The icon textures: made from the embedded PNGs when an icon is first drawn (the dialogs' large pictures
// cost more to decode than everything else at start-up), drawn by the widgets, the status line's key caps,
// the dialog pictures and the help notice.
#include "ui/icons.h"

#include "ui/widgets.h"

#include <glad/gl.h>
#include <stb/stb_image.h>

unsigned textures[kNumIcons];

void InitIcon(Icon icon, const unsigned char* data, int length)
{
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load_from_memory(data, length, &w, &h, &n, 0);
    const GLenum format = n == 1 ? GL_LUMINANCE
        : n == 2                 ? GL_LUMINANCE_ALPHA
        : n == 3                 ? GL_RGB
        : n == 4                 ? GL_RGBA
                                 : GL_ALPHA;
    GLuint name = 0;
    glGenTextures(1, &name);
    textures[icon] = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows of 1- and 3-channel images are not 4-byte aligned
    if (pixels) glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    stbi_image_free(pixels);
}

static void GlRect(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    glColor4ub(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
    if (textured) glEnable(GL_TEXTURE_2D);
}

static void GlIcon(Icon icon, float x0, float y0, float x1, float y1, float alpha, float extent)
{
    glEnable(GL_TEXTURE_2D);
    if (textures[icon] == 0) {
        const IconImage& image = GetIconImage(icon);
        InitIcon(icon, image.png, image.length);
    }
    glBindTexture(GL_TEXTURE_2D, textures[icon]);
    glColor4f(1, 1, 1, alpha);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(extent, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(extent, extent);
    glVertex2f(x1, y1);
    glTexCoord2f(0, extent);
    glVertex2f(x0, y1);
    glEnd();
}

void DrawIcon(Icon icon, float x0, float y0, float x1, float y1, float alpha)
{
    GlIcon(icon, x0, y0, x1, y1, alpha, 1);
}

void InitIcons()
{
    for (unsigned& t : textures)
        t = 0; // each is made when first drawn
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows of 1- and 3-channel images are not 4-byte aligned
    imgui::painter = { GlRect, GlIcon };
}

void CleanUpIcons()
{
    imgui::painter = {};
    for (unsigned& t : textures) {
        if (t) glDeleteTextures(1, &t);
        t = 0;
    }
}

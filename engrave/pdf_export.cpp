// PDF export through PoDoFo: pages of vector content built from the engraver's buffers. Music symbols
// are form objects made once per document from the glyph outlines; text uses the page font embedded as
// a subset. The document is built in memory and then written through a temporary file that replaces the
// target only when everything succeeded. Called by the layout pane's PDF walk.
#include "engrave/codes.h"

#include "data/glyph_data.h"
#include "platform/replacing_file.h"
#include "score/score.h"

#include <podofo/podofo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace PoDoFo;

struct PdfState {
    ReplacingFile file;
    PdfRefCountedBuffer buffer;
    std::unique_ptr<PdfOutputDevice> device;
    std::unique_ptr<PdfStreamedDocument> doc;
    std::vector<std::unique_ptr<PdfXObject>> forms; // by music glyph
    PdfFont* font = nullptr;
    bool failed = false;
    std::string reason; // why it failed, when the writer said
};

PdfState* pdf_state;

float ReadF32(const unsigned char* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t ReadI32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One form object from an outline blob: its commands filled black with the nonzero rule.
std::unique_ptr<PdfXObject> CreateXObject(PdfDocument& doc, const unsigned char* outline)
{
    const float x0 = ReadF32(outline), y0 = ReadF32(outline + 4), x1 = ReadF32(outline + 8), y1 = ReadF32(outline + 12);
    auto form = std::make_unique<PdfXObject>(PdfRect(x0, y0, x1 - x0, y1 - y0), &doc);
    PdfPainter painter;
    painter.SetPage(form.get());
    painter.SetPrecision(4);
    painter.SetColor(0, 0, 0);
    const int count = ReadI32(outline + 16);
    const unsigned char* p = outline + 20;
    for (int i = 0; i < count; i++) {
        const char op = static_cast<char>(*p++);
        if (op == 'm') {
            painter.MoveTo(ReadF32(p), ReadF32(p + 4));
            p += 8;
        } else if (op == 'l') {
            painter.LineTo(ReadF32(p), ReadF32(p + 4));
            p += 8;
        } else if (op == 'c') {
            painter.CubicBezierTo(
                ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadF32(p + 12), ReadF32(p + 16), ReadF32(p + 20));
            p += 24;
        }
    }
    painter.Fill(false);
    painter.FinishPage();
    return form;
}

// A painter that lets the page register resources used by content written directly.
class PagePainter : public PdfPainter {
public:
    using PdfPainter::AddToPageResources;
};

// Page content as text: numbers with at most four decimals, each followed by a space.
struct Content {
    std::string text;
    Content& Op(const char* op)
    {
        text += op;
        return *this;
    }
    Content& Num(double v)
    {
        char buf[32];
        long long n = std::llround(v * 10000);
        char* p = buf + sizeof buf;
        *--p = ' ';
        const bool negative = n < 0;
        unsigned long long u = negative ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
        unsigned long long fraction = u % 10000;
        u /= 10000;
        if (fraction) {
            int digits = 4;
            while (fraction % 10 == 0)
                fraction /= 10, digits--;
            for (int i = 0; i < digits; i++, fraction /= 10)
                *--p = static_cast<char>('0' + fraction % 10);
            *--p = '.';
        }
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative) *--p = '-';
        text.append(p, static_cast<size_t>(buf + sizeof buf - p));
        return *this;
    }
};

} // namespace

bool Codes::OpenPdf(const char* path, std::string* error)
{
    if (pdf_state) ClosePdf();
    auto state = std::make_unique<PdfState>();
    if (!state->file.Begin(path, error)) return false;
    try {
        state->device = std::make_unique<PdfOutputDevice>(&state->buffer);
        state->doc = std::make_unique<PdfStreamedDocument>(state->device.get(), ePdfVersion_1_3);
        for (int g = 0; g < kNumMusicGlyphs; g++)
            state->forms.push_back(CreateXObject(*state->doc, music_glyph_outlines[g]));
        // The document information: the song's, without the placeholders of a new document.
        PdfInfo* info = state->doc->GetInfo();
        const auto text = [](const char* s) { return PdfString(reinterpret_cast<const pdf_utf8*>(s)); };
        const auto given
            = [](const char* s, const char* placeholder) { return s[0] != '\0' && std::strcmp(s, placeholder) != 0; };
        if (given(title, "Title")) info->SetTitle(text(title));
        if (given(subtitle, "Subtitle")) info->SetSubject(text(subtitle));
        if (given(composer, "Composer")) info->SetAuthor(text(composer));
        info->SetCreator(text("Ludra " LUDRA_VERSION));
    } catch (const PdfError& e) {
        if (error) *error = std::string("the PDF writer failed: ") + PdfError::ErrorMessage(e.GetError());
        return false; // the temporary file goes with the state
    }
    pdf_state = state.release();
    pdf_open = true;
    return true;
}

void Codes::DrawBuffersPdf()
{
    PdfState* st = pdf_state;
    if (!st || st->failed || sheets.empty()) return;
    const Page& sheet = sheets.front();
    const double page_w = 595, page_h = 842;
    const double kx = page_w / sheet.width, ky = page_h / sheet.height;
    const auto X = [&](float x) { return (static_cast<double>(x) - sheet.x) * kx; };
    const auto Y = [&](float y) { return (1 - (-static_cast<double>(y) - sheet.y) / sheet.height) * page_h; };
    try {
        PdfPage* page = st->doc->CreatePage(PdfRect(0, 0, page_w, page_h));
        PagePainter painter;
        painter.SetPage(page);
        Content c; // the operators are formatted here: far faster than a stream per number

        // Black quads as stroked segments; a triplet bracket piece and its hook as one polyline.
        for (size_t i = 0; i < black_quads.size(); i++) {
            const BlackQuad& q = black_quads[i];
            const double w = std::fabs(X(q.x1) - X(q.x0)), h = std::fabs(Y(q.y1) - Y(q.y0));
            c.Op("q\n0 0 0 rg\n");
            if (std::fabs(std::fabs(q.y1 - q.y0) - 0.16f) <= 0.001f && i + 1 < black_quads.size()) {
                const BlackQuad& hook = black_quads[++i];
                const double hook_w = std::fabs(X(hook.x1) - X(hook.x0));
                const double ym = (Y(q.y0) + Y(q.y1)) / 2, xa = X(q.x0), xb = X(q.x1);
                const double xh = xb + (xa < xb ? -hook_w / 2 : hook_w / 2);
                c.Num(h).Op("w\n").Num(xa).Num(ym).Op("m\n").Num(xh).Num(ym).Op("l\n");
                c.Num(xh).Num(Y(hook.y1)).Op("l\n");
            } else if (h >= w) {
                const double xm = (X(q.x0) + X(q.x1)) / 2;
                c.Num(w).Op("w\n").Num(xm).Num(Y(q.y0)).Op("m\n").Num(xm).Num(Y(q.y1)).Op("l\n");
            } else {
                const double ym = (Y(q.y0) + Y(q.y1)) / 2;
                c.Num(h).Op("w\n").Num(X(q.x0)).Num(ym).Op("m\n").Num(X(q.x1)).Num(ym).Op("l\n");
            }
            c.Op("S\nQ\n");
        }

        // Simile slashes as filled parallelograms.
        for (const SimileSlash& s : simile_slashes) {
            c.Num(X(s.x)).Num(Y(-(s.y + 1))).Op("m\n");
            c.Num(X(s.x - 0.6788f)).Num(Y(-(s.y + 1))).Op("l\n");
            c.Num(X(s.x - 2.6788f)).Num(Y(-(s.y + 3))).Op("l\n");
            c.Num(X(s.x - 2)).Num(Y(-(s.y + 3))).Op("l\nf\n");
        }

        // Music symbols: a placement of the glyph's form; colours are left out.
        std::vector<bool> registered(st->forms.size(), false);
        for (const Shape& s : shapes) {
            const uint32_t g = s.flags & kGlyphMask;
            if (g >= st->forms.size()) continue;
            PdfXObject* form = st->forms[g].get();
            if (!registered[g]) {
                painter.AddToPageResources(form->GetIdentifier(), form->GetObjectReference(), PdfName("XObject"));
                registered[g] = true;
            }
            const double scale = (s.flags & kScaled) ? s.scale : 1.0;
            c.Op("q\n").Num(kx * scale).Op("0 0 ").Num(ky * scale).Num(X(s.x)).Num(Y(s.y)).Op("cm\n/");
            c.Op(form->GetIdentifier().GetName().c_str()).Op(" Do\nQ\n");
        }
        painter.GetCanvas()->Append(c.text);

        // Text with the embedded page font.
        if (!texts.empty()) {
            if (!st->font) {
                st->font = st->doc->CreateFontSubset("PageFont", true, false, false,
                    PdfEncodingFactory::GlobalWinAnsiEncodingInstance(), pdf_font_path.c_str());
                if (!st->font) throw PdfError(ePdfError_InvalidHandle);
            }
            painter.SetFont(st->font);
            bool open = false;
            for (const Text& t : texts) {
                const float size = t.scale / kFontUnit;
                st->font->SetFontSize(size);
                Content op;
                if (!open) {
                    painter.BeginText(0, 0);
                    open = true;
                } else {
                    op.Op("/").Op(st->font->GetIdentifier().GetName().c_str()).Op(" ").Num(size).Op("Tf\n");
                }
                op.Op("0 0 0 rg\n").Num(kx).Op("0 0 ").Num(ky).Num(X(t.x)).Num(Y(t.y)).Op("Tm\n");
                painter.GetCanvas()->Append(op.text);
                painter.AddText(PdfString(t.text));
            }
            painter.EndText();
        }
        painter.FinishPage();
    } catch (const PdfError& e) {
        st->failed = true;
        st->reason = std::string("the PDF writer failed: ") + PdfError::ErrorMessage(e.GetError());
    }
}

bool Codes::ClosePdf(std::string* error)
{
    PdfState* st = pdf_state;
    pdf_state = nullptr;
    pdf_open = false;
    if (!st) return false;
    std::unique_ptr<PdfState> owner(st);
    try {
        if (!st->failed) st->doc->Close();
    } catch (const PdfError& e) {
        st->failed = true;
        st->reason = std::string("the PDF writer failed: ") + PdfError::ErrorMessage(e.GetError());
    }
    if (st->failed) {
        if (error) *error = st->reason.empty() ? "the PDF writer failed" : st->reason;
        st->file.Abandon();
        return false;
    }
    st->file.Write(st->buffer.GetBuffer(), st->device->GetLength());
    return st->file.Commit(error); // a failed write says why here
}

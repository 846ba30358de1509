// The song-information blocks: automatic placement from the page size, creation only for text, and the
// text boxes used for hit-testing.
#include "engrave/annotations.h"
#include "engrave/codes.h"
#include "engrave/page_layout.h"
#include "editing/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts from default preferences and an empty annotation list, so every block a test
// sees is one its own calls created. The glyphs are loaded because the expected positions are
// measured with codes.GetTextWidth.
class SongInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultPrefs();
        codes.LoadGlyphs();
        annotations.clear();
    }
    // The text of a block's first line. Lines are stored null-terminated, so data() reads as a C
    // string. at() makes a block with no lines fail the test instead of reading past the vector.
    static std::string Text(const Annotation& a) { return a.lines.at(0).data(); }
};

} // namespace

TEST_F(SongInfo, NewDocumentPlacesTheBlocksFromThePageSize)
{
    // With the transcriber emptied, only the other four kinds get blocks, so exactly four
    // annotations are expected.
    CopyString(doc_settings.transcriber, sizeof doc_settings.transcriber, "");
    UpdateAllSongInfoAnnotations();
    ASSERT_EQ(annotations.size(), 4u) << "an empty transcriber creates no block";
    // b scales every expected size and offset with the page width. m is strip_width / 200 times
    // vert_margin. The y values of the first three blocks are offsets from m; the tempo's is not.
    const float b = page_width / 220, w = doc_settings.strip_width, m = w / 200 * doc_settings.vert_margin;
    struct Expected {
        uint8_t kind;
        const char* text;
        float size, x, y;
    };
    // Title and subtitle are centred: half the strip width minus half the text's width at that
    // block's size. The composer ends at the strip's right edge. The blocks are expected in this
    // list order.
    const Expected expected[] = {
        { Annotation::Title, "Title", 8 * b, w / 2 - codes.GetTextWidth("Title", 8 * b, -1) / 2, m - 22 * b },
        { Annotation::Subtitle, "Subtitle", 4 * b, w / 2 - codes.GetTextWidth("Subtitle", 4 * b, -1) / 2, m - 27 * b },
        { Annotation::Composer, "Composer", 3 * b, w - codes.GetTextWidth("Composer", 3 * b, -1), m - 28 * b },
        { Annotation::Tempo, "100", 3 * b, 5.64528f * b, -12 * b },
    };
    for (size_t i = 0; i < 4; i++) {
        const Annotation& a = annotations[i];
        SCOPED_TRACE(expected[i].text);
        // Each automatic block carries its kind together with Blocker and AutoPlaced.
        EXPECT_EQ(a.flags, expected[i].kind | Annotation::Blocker | Annotation::AutoPlaced);
        EXPECT_EQ(Text(a), expected[i].text);
        EXPECT_FLOAT_EQ(a.height_in_pnts, expected[i].size);
        EXPECT_FLOAT_EQ(a.x, expected[i].x);
        EXPECT_FLOAT_EQ(a.y, expected[i].y);
    }
    // The music starts below the blocks.
    bars.assign(1, MakeEmptyBar(4));
    // Extents and strips are computed so the first strip's top (staff_y minus upper) can be
    // compared with the negated bottom of the tempo block's box. The 1e-4 allows for float
    // rounding.
    ComputeAllCodeExtents();
    ComputeLayoutStrips();
    EXPECT_GT(strips[0].staff_y - strips[0].upper, -AnnotationBox(annotations[3]).bottom - 1e-4f);
}

TEST_F(SongInfo, EmptyTextCreatesNothingButKeepsAnExistingBlock)
{
    UpdateSongInfoAnnotation(Annotation::Subtitle, "", true);
    EXPECT_TRUE(annotations.empty());
    UpdateSongInfoAnnotation(Annotation::Subtitle, "Live", true);
    ASSERT_EQ(annotations.size(), 1u);
    const Annotation before = annotations[0];
    // Once the block exists, empty text clears its line but keeps the block and its y, so new text
    // reappears in the same place.
    UpdateSongInfoAnnotation(Annotation::Subtitle, "", true);
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(Text(annotations[0]), "");
    EXPECT_FLOAT_EQ(annotations[0].y, before.y);
}

TEST_F(SongInfo, TranscriberMovesUpWithoutAComposer)
{
    const float b = page_width / 220, m = doc_settings.strip_width / 200 * doc_settings.vert_margin;
    CopyString(doc_settings.composer, sizeof doc_settings.composer, "");
    // Without a composer, the transcriber takes the composer's row (m - 28 b, as in the first
    // test). With a composer, it goes 4 b further, to m - 32 b.
    UpdateSongInfoAnnotation(Annotation::Transcriber, "Tr", true);
    EXPECT_FLOAT_EQ(annotations.back().y, m - 28 * b);
    CopyString(doc_settings.composer, sizeof doc_settings.composer, "Someone");
    UpdateSongInfoAnnotation(Annotation::Transcriber, "Tr", true);
    EXPECT_FLOAT_EQ(annotations.back().y, m - 32 * b);
}

TEST_F(SongInfo, AMovedBlockKeepsItsPlaceUntilReformatted)
{
    UpdateSongInfoAnnotation(Annotation::Title, "Song", true);
    Annotation& a = annotations[0];
    a.x = 3, a.y = -40, a.height_in_pnts = 9;
    // Clearing AutoPlaced is how these tests mark a block as moved by the user.
    a.flags &= static_cast<uint8_t>(~Annotation::AutoPlaced); // moved by the user
    // The last argument false changes only the text; the moved x and size stay.
    UpdateSongInfoAnnotation(Annotation::Title, "A much longer song title", false);
    EXPECT_EQ(Text(annotations[0]), "A much longer song title");
    EXPECT_FLOAT_EQ(annotations[0].x, 3);
    EXPECT_FLOAT_EQ(annotations[0].height_in_pnts, 9);
    // With true, the block is placed again: the flag comes back and the size returns to the
    // title's automatic 8 b.
    UpdateSongInfoAnnotation(Annotation::Title, "Song", true);
    EXPECT_TRUE(annotations[0].flags & Annotation::AutoPlaced);
    EXPECT_FLOAT_EQ(annotations[0].height_in_pnts, 8 * page_width / 220);
}

TEST_F(SongInfo, HitTestingUsesTheTextBox)
{
    Annotation two_lines;
    // The box width comes from the longer line. The top is y plus the ascent. The bottom is y
    // minus one line advance plus the descent, so the second line adds one advance.
    two_lines.x = 10, two_lines.y = -20, two_lines.height_in_pnts = 2;
    two_lines.lines = { { 'a', 'b', '\0' }, { 'l', 'o', 'n', 'g', 'e', 'r', '\0' } };
    // Two identical blocks overlap everywhere, so a hit must return the first in list order.
    annotations = { two_lines, two_lines };
    const TextBox box = AnnotationBox(annotations[0]);
    EXPECT_FLOAT_EQ(box.right, 10 + codes.GetTextWidth("longer", 2, -1));
    EXPECT_FLOAT_EQ(box.bottom, -20 - codes.GetTextAdvanceY(2) + codes.GetTextDescent(2));
    EXPECT_FLOAT_EQ(box.top, -20 + codes.GetTextAscent(2));
    // Points on the edges count as inside; 0.01 past the right or the top edge gives -1.
    EXPECT_EQ(ComputeHotAnnotationIndex(box.left, box.top), 0) << "bounds included, first in list order";
    EXPECT_EQ(ComputeHotAnnotationIndex(box.right, box.bottom), 0);
    EXPECT_EQ(ComputeHotAnnotationIndex(box.right + 0.01f, box.bottom), -1);
    EXPECT_EQ(ComputeHotAnnotationIndex(box.left, box.top + 0.01f), -1);
}

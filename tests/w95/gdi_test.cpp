// gdi_test.cpp: the drawing layer, checked pixel by pixel: rectangles, pens
// and brushes, surface DCs with their origin and clip, BitBlt between memory
// DCs (colour and monochrome), bitmaps from a real resource module (good and
// damaged ones) and the system check mark, text (metrics, ink, background
// modes, DrawTextA layout and mnemonics), focus rectangles, 3D edges, system
// colours and metrics, handle checks, and PNG files read back with libpng.
#include "png_reader.h"
#include "test_machine.h"

#include "w95/gdi/surface.h"

#include <windows.h>

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef GDI_BITMAPS_MODULE
// When the build defines no module path, this empty default makes BitmapModuleTest::SetUp skip
// those tests instead of failing them.
#define GDI_BITMAPS_MODULE ""
#endif

namespace {

using testing_support::MachineTest;
using w95::Surface;

// A background colour no drawing call of the tests uses.
constexpr uint32_t kPaper = 0x123456;
// Surface pixels are 0x00RRGGBB, but white and black read the same in COLORREF order, so these two
// serve for both kinds of comparison without Px.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
// ERROR_INVALID_DATA: a bitmap resource that is not a readable bitmap.
constexpr DWORD kInvalidData = 13;

// The surface pixel (0x00RRGGBB) of a COLORREF (0x00BBGGRR).
constexpr uint32_t Px(COLORREF c) {
    // Swaps the low and high bytes and keeps green: RGB(255, 0, 0) is 0x0000FF as a COLORREF and
    // comes out as the surface pixel 0xFF0000.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A surface owned by the test with a DC drawing onto it.
class Canvas {
  public:
    // The surface is a member declared before dc, so the initializer fills it before
    // create_surface_dc takes its address. The origin is the surface position of logical (0,0),
    // and the clip is given in surface coordinates; without a clip the whole surface may be drawn
    // on.
    Canvas(int width, int height, uint32_t fill = kPaper, POINT origin = {0, 0},
           std::optional<RECT> clip = std::nullopt)
        : surface(width, height, fill) {
        dc = w95::create_surface_dc(&surface, origin, clip.value_or(RECT{0, 0, width, height}));
    }
    // A surface DC is given back with release_surface_dc; DeleteDC refuses it, as the handle tests
    // check.
    ~Canvas() { w95::release_surface_dc(dc); }
    // Copying is forbidden so that two Canvas objects never release the same DC.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Reads in surface coordinates, not the DC's logical ones, so tests with an origin must add it
    // themselves.
    uint32_t at(int x, int y) const { return surface.at(x, y); }

    Surface surface;
    HDC dc = nullptr;
};

// A memory DC holding a colour bitmap compatible with `like`, filled.
class MemoryDc {
  public:
    // The bitmap is made compatible with `like` rather than with the new DC, because a fresh
    // memory DC is monochrome and bitmaps compatible with it would be monochrome too. The previous
    // bitmap is kept in `old` for the destructor, and the fill brush is deleted at once because
    // FillRect does not keep it.
    MemoryDc(HDC like, int width, int height, COLORREF fill) {
        dc = CreateCompatibleDC(like);
        bitmap = CreateCompatibleBitmap(like, width, height);
        old = SelectObject(dc, bitmap);
        RECT all = {0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    // The original bitmap is put back first: a bitmap still selected into a DC cannot be deleted,
    // so reversing these steps would leak it.
    ~MemoryDc() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Non-copyable so the DC and bitmap are deleted exactly once.
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// The bounding box of the pixels of one colour (inclusive coordinates).
struct Ink {
    // The sentinels mean an empty result has left > right and count 0; callers check count before
    // trusting the box.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    int count = 0;
};

// Scans every pixel row by row and grows the box around exact matches only, so a shade one step
// off counts as no ink at all.
Ink FindInk(const Surface& s, uint32_t color) {
    Ink ink;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.at(x, y) != color)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

// EXPECT rather than ASSERT lets the calling test go on; on failure the size stays zero.
SIZE Extent(HDC dc, const std::string& text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size));
    return size;
}

TEXTMETRICA Metrics(HDC dc) {
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    return tm;
}

BITMAP BitmapInfo(HBITMAP bitmap) {
    BITMAP info{};
    // GetObjectA returns the bytes it wrote, so equality with sizeof checks that the whole BITMAP
    // was filled.
    EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    return info;
}

using GdiTest = MachineTest;

// ---- Rectangles, pens and brushes ----

TEST_F(GdiTest, RectangleOutlinesWithThePenAndFillsWithTheBrushExcludingRightAndBottom) {
    // A pen style Win32 never uses, marking the case that creates no objects and draws with what a
    // new DC holds.
    constexpr int kDefault = -1;
    struct Case {
        const char* name;
        int pen_style; // kDefault: the DC's own black pen and white brush
        COLORREF pen_color;
        bool null_brush;
        COLORREF brush_color;
        RECT args;
    };
    const Case cases[] = {
        {"a new DC's black pen and white brush", kDefault, 0, false, 0, {2, 3, 12, 9}},
        {"red pen, blue brush", PS_SOLID, RGB(255, 0, 0), false, RGB(0, 0, 255), {2, 3, 12, 9}},
        {"null pen: the fill is a pixel narrower and shorter",
         PS_NULL,
         0,
         false,
         RGB(0, 128, 0),
         {2, 3, 12, 9}},
        {"null brush: the outline only", PS_SOLID, RGB(255, 0, 0), true, 0, {2, 3, 12, 9}},
        {"corners given in reverse",
         PS_SOLID,
         RGB(255, 0, 0),
         false,
         RGB(0, 0, 255),
         {12, 9, 2, 3}},
        {"one pixel wide", PS_SOLID, RGB(255, 0, 0), false, RGB(0, 0, 255), {4, 2, 5, 10}},
        {"two pixels wide: outline only",
         PS_SOLID,
         RGB(255, 0, 0),
         false,
         RGB(0, 0, 255),
         {4, 2, 6, 10}},
    };
    // Each case gets a new canvas, so no pen, brush or pixel carries over from the previous one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(16, 14);
        HPEN pen = nullptr;
        HBRUSH brush = nullptr;
        uint32_t pen_pixel = kBlack, brush_pixel = kWhite;
        // Default cases keep the expectations preset above, black outline on white fill, and
        // create nothing to delete.
        if (c.pen_style != kDefault) {
            pen = CreatePen(c.pen_style, 1, c.pen_color);
            // NULL_BRUSH is a stock object; deleting it below still returns TRUE because stock
            // objects survive DeleteObject.
            brush = c.null_brush ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                 : CreateSolidBrush(c.brush_color);
            ASSERT_NE(pen, nullptr);
            ASSERT_NE(brush, nullptr);
            SelectObject(canvas.dc, pen);
            SelectObject(canvas.dc, brush);
            // For the null-brush case brush_pixel becomes Px(0), but the expectation model below
            // never uses it there.
            pen_pixel = Px(c.pen_color);
            brush_pixel = Px(c.brush_color);
        }
        ASSERT_TRUE(Rectangle(canvas.dc, c.args.left, c.args.top, c.args.right, c.args.bottom));
        // Corners given in reverse are normalised the same way Rectangle must: {12, 9, 2, 3} gives
        // l = 2, r = 12, t = 3, b = 9.
        const int l = std::min(c.args.left, c.args.right), r = std::max(c.args.left, c.args.right);
        const int t = std::min(c.args.top, c.args.bottom), b = std::max(c.args.top, c.args.bottom);
        const bool has_pen = c.pen_style != PS_NULL;
        // The model: the pen outlines [l, r) x [t, b), leaving out column r and row b; for {2, 3,
        // 12, 9} the outline is columns 2 and 11, rows 3 and 8, and the brush fills columns 3 to
        // 10, rows 4 to 7. With a null pen the fill covers [l, r-1) x [t, b-1), columns 2 to 10,
        // rows 3 to 7. A width of one or two pixels makes every column an outline column, so no
        // fill remains.
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 16; ++x) {
                uint32_t expected = kPaper;
                const bool inside = x >= l && x < r && y >= t && y < b;
                if (has_pen && inside && (x == l || x == r - 1 || y == t || y == b - 1))
                    expected = pen_pixel;
                else if (has_pen && inside && !c.null_brush)
                    expected = brush_pixel;
                else if (!has_pen && x >= l && x < r - 1 && y >= t && y < b - 1)
                    expected = brush_pixel;
                ASSERT_EQ(canvas.at(x, y), expected) << "at " << x << "," << y;
            }
        }
        // Stock objects go back in first, since a pen or brush still selected into a DC cannot be
        // deleted.
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
        if (pen) {
            EXPECT_TRUE(DeleteObject(pen));
        }
        if (brush) {
            EXPECT_TRUE(DeleteObject(brush));
        }
    }
}

TEST_F(GdiTest, LinesRunFromTheCurrentPositionAndLeaveOutTheEndPoint) {
    Canvas canvas(12, 12);
    // Width 0 still draws one-pixel lines, which the per-pixel model below relies on.
    HPEN red = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    SelectObject(canvas.dc, red);
    POINT previous{};
    ASSERT_TRUE(MoveToEx(canvas.dc, 1, 2, nullptr));
    // From (1,2) to (8,2): columns 1 to 7 are drawn, column 8 is the left-out end point.
    ASSERT_TRUE(LineTo(canvas.dc, 8, 2)); // across
    // MoveToEx reports the old current position, which LineTo left at its end point (8,2), not at
    // the last pixel drawn.
    ASSERT_TRUE(MoveToEx(canvas.dc, 10, 1, &previous));
    EXPECT_EQ(previous.x, 8);
    EXPECT_EQ(previous.y, 2);
    ASSERT_TRUE(LineTo(canvas.dc, 10, 6)); // down
    ASSERT_TRUE(MoveToEx(canvas.dc, 0, 5, nullptr));
    // The diagonal runs through (0,5), (1,6), (2,7), (3,8); (4,9) is the end point, so the check
    // is x - y == -5 for x below 4.
    ASSERT_TRUE(LineTo(canvas.dc, 4, 9)); // diagonal
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool across = y == 2 && x >= 1 && x < 8;
            const bool down = x == 10 && y >= 1 && y < 6;
            const bool diagonal = x - y == -5 && x >= 0 && x < 4;
            ASSERT_EQ(canvas.at(x, y), across || down || diagonal ? 0xFF0000 : kPaper)
                << "at " << x << "," << y;
        }
    }
    // The null pen draws nothing but still moves the position.
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    // The current position is (4,9) here; with the null pen nothing appears on the way to (11,11).
    ASSERT_TRUE(LineTo(canvas.dc, 11, 11));
    EXPECT_EQ(canvas.at(6, 10), kPaper);
    // The reported previous position shows that the null-pen LineTo still moved the current
    // position to (11,11).
    MoveToEx(canvas.dc, 0, 0, &previous);
    EXPECT_EQ(previous.x, 11);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(red);
}

// ---- Surface DCs: origin and clip ----

TEST_F(GdiTest, SurfaceDcDrawsAtItsOriginAndGetSetPixelStayInsideTheClip) {
    // Logical (0,0) is surface (10,5); the clip {10, 5, 25, 15} covers logical [0, 15) x [0, 10).
    Canvas canvas(30, 20, kPaper, {10, 5}, RECT{10, 5, 25, 15});
    RECT r = {1, 1, 4, 3};
    // Logical {1, 1, 4, 3} shifted by the origin is surface [11, 14) x [6, 8), six pixels.
    ASSERT_NE(FillRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(canvas.at(x, y), x >= 11 && x < 14 && y >= 6 && y < 8 ? kBlack : kPaper)
                << "at " << x << "," << y;

    // SetPixel returns the colour it actually stored, here exactly the one asked for.
    EXPECT_EQ(SetPixel(canvas.dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_EQ(canvas.at(10, 5), 0xFF0000u);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(0, 0, 0));
    // Logical (-1, 0) and (15, 10) are just outside the clip.
    EXPECT_EQ(SetPixel(canvas.dc, -1, 0, RGB(255, 0, 0)), CLR_INVALID);
    EXPECT_EQ(SetPixel(canvas.dc, 15, 10, RGB(255, 0, 0)), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(canvas.at(9, 5), kPaper);
    EXPECT_EQ(canvas.at(25, 15), kPaper);
}

TEST_F(GdiTest, NothingIsDrawnOutsideTheClipOfASurfaceDc) {
    // Logical (0,0) is surface (10,5); only surface [12,30) x [8,20) may change.
    const RECT clip = {12, 8, 30, 20};
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
    };
    const Case cases[] = {
        {"FillRect",
         [](HDC dc) {
             RECT all = {-1000, -1000, 1000, 1000};
             FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         }},
        {"Rectangle", [](HDC dc) { Rectangle(dc, -1000, -1000, 1000, 1000); }},
        {"LineTo",
         [](HDC dc) {
             MoveToEx(dc, -50, -50, nullptr);
             LineTo(dc, 100, 100);
         }},
        {"SetPixel",
         [](HDC dc) {
             for (int y = -20; y < 50; ++y)
                 for (int x = -20; x < 50; ++x)
                     SetPixel(dc, x, y, RGB(255, 0, 0));
         }},
        {"TextOutA", [](HDC dc) { TextOutA(dc, -3, 0, "WWWWWWWWWWWWWWWW", 16); }},
        {"DrawTextA without its own clipping",
         [](HDC dc) {
             RECT all = {-10, -10, 100, 30};
             DrawTextA(dc, "WWWWWWWWWWWWWWWW", -1, &all, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER);
         }},
        {"BitBlt",
         [](HDC dc) {
             // The memory DC is made compatible with the surface DC, so its bitmap is colour and
             // the black source shows on the paper.
             MemoryDc black(dc, 100, 100, RGB(0, 0, 0));
             BitBlt(dc, -20, -20, 100, 100, black.dc, 0, 0, SRCCOPY);
         }},
        {"DrawFocusRect",
         [](HDC dc) {
             // Logical {4, 5, 30, 30} is surface {14, 10, 40, 35}: only the focus outline's top
             // and left sides fall in the clip.
             RECT r = {4, 5, 30, 30};
             DrawFocusRect(dc, &r);
         }},
        {"DrawEdge",
         [](HDC dc) {
             RECT r = {-5, -5, 100, 100};
             DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 40 x 30 canvas leaves paper outside the clip on every side: 12 columns left, 10
        // right, 8 rows above, 10 below.
        Canvas canvas(40, 30, kPaper, {10, 5}, clip);
        c.draw(canvas.dc);
        int changed_inside = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inside =
                    x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                if (inside)
                    changed_inside += canvas.at(x, y) != kPaper;
                else
                    ASSERT_EQ(canvas.at(x, y), kPaper) << "at " << x << "," << y;
            }
        }
        // Drawing at least one pixel inside the clip proves the clip did not simply suppress the
        // whole call.
        EXPECT_GT(changed_inside, 0);
    }
}

TEST_F(GdiTest, AClipLargerThanTheSurfaceStaysInsideTheSurface) {
    // With origin (-3, -2) logical (3, 2) is surface (0, 0), and the clip reaches far past the 10
    // x 8 surface.
    Canvas canvas(10, 8, kPaper, {-3, -2}, RECT{-100, -100, 100, 100});
    RECT all = {-1000, -1000, 1000, 1000};
    ASSERT_NE(FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    // 80 is every pixel of the 10 x 8 surface: the oversize clip is cut down to the surface.
    EXPECT_EQ(FindInk(canvas.surface, kWhite).count, 80);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 2), RGB(255, 255, 255)); // surface (0,0)
    EXPECT_EQ(GetPixel(canvas.dc, 2, 2), CLR_INVALID);        // left of the surface
    // Coordinates at the ends of the integer range draw what falls inside.
    EXPECT_TRUE(Rectangle(canvas.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_EQ(canvas.at(0, 0), kWhite); // the brush; the outline lies far away
    RECT huge = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_GT(DrawTextA(canvas.dc, "W", 1, &huge, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    EXPECT_GT(DrawTextA(canvas.dc, "W", 1, &huge, DT_CALCRECT | DT_WORDBREAK), 0);
    // A blit of the DC onto itself with coordinates at both ends of the range; only the return
    // value is checked.
    EXPECT_TRUE(
        BitBlt(canvas.dc, INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX, canvas.dc, INT_MIN, 0, SRCCOPY));
    MoveToEx(canvas.dc, INT_MIN, INT_MIN, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, INT_MAX, INT_MAX));
    huge = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_TRUE(DrawFocusRect(canvas.dc, &huge));
    EXPECT_TRUE(DrawEdge(canvas.dc, &huge, EDGE_SUNKEN, BF_RECT | BF_MIDDLE));
}

// ---- BitBlt ----

TEST_F(GdiTest, BitBltCopiesAndCombinesBetweenMemoryDcs) {
    // The canvas only provides a colour DC for the memory DCs to be compatible with.
    Canvas screen(4, 4);
    // Every pixel gets its own colour, so a copy from the wrong place shows up; at x = 5, y = 3 it
    // is RGB(200, 180, 150), all channels in range.
    auto source_color = [](int x, int y) { return RGB(x * 40, y * 60, 200 - x * 10); };
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF target_fill;
        std::function<COLORREF(COLORREF source, COLORREF target)> result;
    };
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, RGB(255, 255, 255), [](COLORREF s, COLORREF) { return s; }},
        {"SRCAND", SRCAND, RGB(0xF0, 0x0F, 0xFF), [](COLORREF s, COLORREF d) { return s & d; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDc source(screen.dc, 6, 4, RGB(0, 0, 0));
        MemoryDc target(screen.dc, 7, 5, c.target_fill);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                SetPixel(source.dc, x, y, source_color(x, y));
        // Three by two pixels from source (2,1) to target (1,2).
        ASSERT_TRUE(BitBlt(target.dc, 1, 2, 3, 2, source.dc, 2, 1, c.rop));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const bool copied = x >= 1 && x < 4 && y >= 2 && y < 4;
                const COLORREF expected =
                    copied ? c.result(source_color(x + 1, y - 1), c.target_fill) : c.target_fill;
                ASSERT_EQ(GetPixel(target.dc, x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

TEST_F(GdiTest, BitBltWithinOneBitmapReadsBeforeItWrites) {
    Canvas screen(4, 4);
    MemoryDc memory(screen.dc, 6, 2, RGB(0, 0, 0));
    // Pixel x of row 0 gets red x * 40, so each pixel's red tells where it came from.
    for (int x = 0; x < 6; ++x)
        SetPixel(memory.dc, x, 0, RGB(x * 40, 0, 0));
    // Source and target overlap, shifted one column right. Copying left to right while writing
    // would smear pixel 0 along the row; the expected red (x - 1) * 40 holds only if every source
    // pixel is read before it is overwritten.
    ASSERT_TRUE(BitBlt(memory.dc, 1, 0, 5, 1, memory.dc, 0, 0, SRCCOPY));
    for (int x = 1; x < 6; ++x)
        EXPECT_EQ(GetPixel(memory.dc, x, 0), RGB((x - 1) * 40, 0, 0)) << x;
}

TEST_F(GdiTest, BitBltPatternCopyAndItsErrors) {
    Canvas screen(4, 4);
    MemoryDc target(screen.dc, 4, 4, RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(target.dc, red);
    // PATCOPY paints with the DC's selected brush and reads no source, so a null source DC is
    // accepted.
    ASSERT_TRUE(BitBlt(target.dc, 1, 1, 2, 2, nullptr, 0, 0, PATCOPY));
    EXPECT_EQ(GetPixel(target.dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 3, 3), RGB(255, 255, 255));
    SelectObject(target.dc, old);
    DeleteObject(red);

    SetLastError(0);
    // SRCCOPY does need a source, so a null one fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    // A raster operation outside those handled is refused with ERROR_INVALID_PARAMETER rather than
    // ignored.
    EXPECT_FALSE(BitBlt(target.dc, 0, 0, 2, 2, screen.dc, 0, 0, 0x00660046)); // SRCINVERT
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GdiTest, MemoryDcsStartMonochromeAndBitBltConvertsBetweenMonochromeAndColour) {
    Canvas screen(4, 4);
    // A new memory DC holds a 1x1 monochrome bitmap: bitmaps made compatible
    // with it are monochrome too.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(memory, 8, 4);
    HBITMAP color = CreateCompatibleBitmap(screen.dc, 8, 4);
    EXPECT_EQ(BitmapInfo(mono).bmBitsPixel, 1);
    // Monochrome rows are padded to 16 bits: 8 pixels take one byte, stored in two.
    EXPECT_EQ(BitmapInfo(mono).bmWidthBytes, 2);
    EXPECT_EQ(BitmapInfo(color).bmBitsPixel, 32);
    // At 32 bits a pixel, 8 pixels fill 32 bytes and need no padding.
    EXPECT_EQ(BitmapInfo(color).bmWidthBytes, 32);
    // dc_surface gives the pixels a DC draws on: the canvas surface for a surface DC, the selected
    // bitmap for a memory DC, and null for an unknown handle.
    EXPECT_EQ(w95::dc_surface(screen.dc), &screen.surface);
    ASSERT_NE(w95::dc_surface(memory), nullptr);
    EXPECT_EQ(w95::dc_surface(memory)->width, 1);
    HGDIOBJ first = SelectObject(memory, mono);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(w95::dc_surface(memory)->width, 8); // the selected bitmap's pixels
    EXPECT_EQ(w95::dc_surface(reinterpret_cast<HDC>(0x12345678)), nullptr);
    // SelectObject returns the DC's original bitmap, the 1 x 1 monochrome one, which must be put
    // back before mono can be deleted.
    EXPECT_EQ(BitmapInfo(static_cast<HBITMAP>(first)).bmWidth, 1);
    EXPECT_EQ(BitmapInfo(static_cast<HBITMAP>(first)).bmBitsPixel, 1);

    // Colours drawn on it are black or white.
    EXPECT_EQ(SetPixel(memory, 0, 0, RGB(255, 255, 0)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(memory, 1, 0, RGB(0, 0, 128)), RGB(0, 0, 0));

    // Colour to monochrome: the source's background colour becomes white.
    MemoryDc source(screen.dc, 8, 4, RGB(0, 0, 255));
    SetPixel(source.dc, 3, 1, RGB(255, 0, 0));
    // The source's background colour is blue, the same as its fill, so all pixels but the red one
    // turn white in the monochrome copy.
    SetBkColor(source.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(memory, 0, 0, 8, 4, source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(memory, 3, 1), RGB(0, 0, 0));

    // Monochrome to colour: black takes the target's text colour, white its
    // background colour.
    MemoryDc target(screen.dc, 8, 4, RGB(0, 0, 0));
    SetTextColor(target.dc, RGB(255, 0, 0));
    // Monochrome black takes the target's text colour (red) and white its background colour
    // (yellow): (0,0) was white, (3,1) black.
    SetBkColor(target.dc, RGB(255, 255, 0));
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 8, 4, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(target.dc, 3, 1), RGB(255, 0, 0));

    // Reselecting the original bitmap frees mono so DeleteObject can succeed.
    SelectObject(memory, first);
    DeleteObject(mono);
    DeleteObject(color);
    DeleteDC(memory);
}

// ---- Objects and handles ----

TEST_F(GdiTest, ANewDcHoldsTheStockObjectsAndSelectObjectReturnsThePreviousOne) {
    Canvas canvas(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    // The dialog font is shared, so it is not deleted at the end.
    HFONT font = w95::dialog_font("MS Sans Serif", 8);
    // Each SelectObject returns what the DC held before, so the first three calls show a new
    // surface DC holds the black pen, white brush and system font.
    EXPECT_EQ(SelectObject(canvas.dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(canvas.dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(canvas.dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH)), brush);
    // Bitmaps go into memory DCs only.
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 2, 2);
    // Only the null result is checked; the last error is cleared but not read.
    SetLastError(0);
    EXPECT_EQ(SelectObject(canvas.dc, bitmap), nullptr);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiTest, SelectedObjectsCannotBeDeletedAndABitmapLivesInOneDcAtATime) {
    Canvas screen(4, 4);
    HDC first = CreateCompatibleDC(screen.dc);
    HDC second = CreateCompatibleDC(screen.dc);
    HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, 3, 3);
    // The default bitmap returned here is what `second` gets back below before the bitmap is
    // deleted.
    HGDIOBJ default_bitmap = SelectObject(first, bitmap);
    ASSERT_NE(default_bitmap, nullptr);
    // While `first` holds the bitmap, another DC cannot select it and it cannot be deleted.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    SelectObject(screen.dc, pen);
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(screen.dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));

    // Deselected (here by deleting its DC), the bitmap can move and be deleted.
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    // The bitmap must leave `second` too before DeleteObject can succeed.
    SelectObject(second, default_bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    // A deleted handle is gone for good.
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Once deleted, the handle is refused everywhere, not only by DeleteObject.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(second));
    // A DC onto a surface is given back with release_surface_dc, not DeleteDC.
    EXPECT_FALSE(DeleteDC(screen.dc));
}

TEST_F(GdiTest, StockObjectsSurviveDeleteObject) {
    // Each stock object is checked alone: DeleteObject reports success, yet the same handle comes
    // back and a DC can still select it.
    for (int index :
         {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
          BLACK_PEN, NULL_PEN, ANSI_VAR_FONT, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        SCOPED_TRACE(index);
        HGDIOBJ object = GetStockObject(index);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetStockObject(index), object);
        Canvas canvas(2, 2);
        EXPECT_NE(SelectObject(canvas.dc, object), nullptr);
    }
    // Indexes with no stock object, including one inside the range and two outside, give null.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(1000), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
}

TEST_F(GdiTest, BadHandlesMakeEveryCallFailWithoutHarm) {
    // A released surface DC is one of the bad handles: after release_surface_dc it must be refused
    // like a made-up value.
    Canvas released(2, 2);
    w95::release_surface_dc(released.dc);
    HDC bad_dcs[] = {reinterpret_cast<HDC>(0x12345678), released.dc, nullptr};
    for (HDC bad : bad_dcs) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
        RECT r = {0, 0, 2, 2};
        SIZE size{};
        TEXTMETRICA tm{};
        POINT point{};
        struct Call {
            const char* name;
            // Each call reports whether it failed; the lambdas capture the loop's handle and
            // scratch buffers by reference.
            std::function<bool()> fails;
        };
        const Call calls[] = {
            {"Rectangle", [&] { return !Rectangle(bad, 0, 0, 2, 2); }},
            {"FillRect",
             [&] { return !FillRect(bad, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); }},
            {"MoveToEx", [&] { return !MoveToEx(bad, 0, 0, &point); }},
            {"LineTo", [&] { return !LineTo(bad, 1, 1); }},
            {"SetPixel", [&] { return SetPixel(bad, 0, 0, 0) == CLR_INVALID; }},
            {"GetPixel", [&] { return GetPixel(bad, 0, 0) == CLR_INVALID; }},
            {"BitBlt", [&] { return !BitBlt(bad, 0, 0, 1, 1, bad, 0, 0, SRCCOPY); }},
            {"TextOutA", [&] { return !TextOutA(bad, 0, 0, "a", 1); }},
            {"DrawTextA", [&] { return DrawTextA(bad, "a", 1, &r, 0) == 0; }},
            {"GetTextMetricsA", [&] { return !GetTextMetricsA(bad, &tm); }},
            {"GetTextExtentPoint32A", [&] { return !GetTextExtentPoint32A(bad, "a", 1, &size); }},
            {"SetBkMode", [&] { return SetBkMode(bad, TRANSPARENT) == 0; }},
            {"SetBkColor", [&] { return SetBkColor(bad, 0) == CLR_INVALID; }},
            {"SetTextColor", [&] { return SetTextColor(bad, 0) == CLR_INVALID; }},
            {"DrawFocusRect", [&] { return !DrawFocusRect(bad, &r); }},
            {"DrawEdge", [&] { return !DrawEdge(bad, &r, EDGE_RAISED, BF_RECT); }},
            {"SelectObject",
             [&] { return SelectObject(bad, GetStockObject(BLACK_PEN)) == nullptr; }},
            {"DeleteDC", [&] { return !DeleteDC(bad); }},
            {"CreateCompatibleBitmap",
             [&] { return CreateCompatibleBitmap(bad, 2, 2) == nullptr; }},
        };
        for (const Call& call : calls) {
            SCOPED_TRACE(call.name);
            // Clearing the error first means a call that fails without setting
            // ERROR_INVALID_HANDLE cannot pass on a stale value.
            SetLastError(0);
            EXPECT_TRUE(call.fails());
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        }
    }
    // A null handle here would give a new memory DC; an unknown one must give nothing.
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x12345678)), nullptr);
    // Bad object handles.
    Canvas canvas(2, 2);
    HGDIOBJ bad_object = reinterpret_cast<HGDIOBJ>(0x01000001);
    EXPECT_EQ(SelectObject(canvas.dc, bad_object), nullptr);
    EXPECT_FALSE(DeleteObject(bad_object));
    BITMAP info{};
    EXPECT_EQ(GetObjectA(bad_object, sizeof info, &info), 0);
    RECT r = {0, 0, 2, 2};
    // An unknown brush handle fails the fill and leaves the paper untouched.
    EXPECT_EQ(FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(0x7777)), 0);
    EXPECT_EQ(canvas.at(0, 0), kPaper);
}

TEST_F(GdiTest, ObjectsAreMadeAsAskedOrRefused) {
    Canvas canvas(2, 2);
    // A zero size gives a 1x1 monochrome bitmap; a negative one nothing.
    HBITMAP empty = CreateCompatibleBitmap(canvas.dc, 0, 5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(BitmapInfo(empty).bmWidth, 1);
    EXPECT_EQ(BitmapInfo(empty).bmHeight, 1);
    EXPECT_EQ(BitmapInfo(empty).bmBitsPixel, 1);
    EXPECT_EQ(CreateCompatibleBitmap(canvas.dc, -1, 5), nullptr);
    // An impossibly large bitmap is refused instead of allocated.
    EXPECT_EQ(CreateCompatibleBitmap(canvas.dc, 100000, 100000), nullptr);
    // GetObjectA tells the size it needs and refuses a short buffer.
    EXPECT_EQ(GetObjectA(empty, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    BITMAP info{};
    EXPECT_EQ(GetObjectA(empty, sizeof info - 1, &info), 0);
    EXPECT_TRUE(DeleteObject(empty));
    // Pens: solid and null only.
    EXPECT_EQ(CreatePen(2 /* PS_DOT */, 1, 0), nullptr);
    HPEN null_pen = CreatePen(PS_NULL, 1, 0);
    ASSERT_NE(null_pen, nullptr);
    EXPECT_TRUE(DeleteObject(null_pen));
}

// ---- Bitmaps from a module ----

class BitmapModuleTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // GTEST_SKIP returns from SetUp, leaving module_ null so TearDown frees nothing.
        if (std::string(GDI_BITMAPS_MODULE).empty())
            GTEST_SKIP() << "the MinGW tools are missing: no bitmap module was built";
        // The module built on the host is copied into the machine's C: drive, so LoadLibraryA
        // loads it through the machine's own file system.
        WriteHost(HostC("C:\\GDIBMPS.DLL"), ReadHost(GDI_BITMAPS_MODULE));
        module_ = LoadLibraryA("C:\\GDIBMPS.DLL");
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    HMODULE module_ = nullptr;
};

// The pixels make_bitmaps.py gave each good bitmap.
COLORREF Colors24(int x, int y) {
    return RGB(10 + 40 * x, 20 + 90 * y, 255 - 30 * x - 50 * y);
}
COLORREF Indexed8(int x, int y) {
    // Four colours repeating along each diagonal, since the index depends on x + y only.
    const COLORREF palette[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    return palette[(x + y) % 4];
}
COLORREF Indexed4(int x, int y) {
    // The index steps by 3 along a row and 5 down a column, wrapping at 16, and picks one of
    // sixteen colours from it.
    const int i = (3 * x + 5 * y) % 16;
    return RGB(16 * i, 255 - 16 * i, 8 * i);
}
COLORREF Mono1(int x, int y) {
    // Yellow where x + y is a multiple of 3, navy elsewhere, so the 11-pixel rows use both bytes
    // of a monochrome row.
    return (x + y) % 3 == 0 ? RGB(255, 255, 0) : RGB(0, 0, 128);
}
COLORREF TopDown24(int x, int y) {
    const COLORREF pixels[2][2] = {{RGB(255, 0, 0), RGB(0, 255, 0)},
                                   {RGB(0, 0, 255), RGB(255, 255, 255)}};
    // Indexed row first, so row 0 holds red then green as seen from the top.
    return pixels[y][x];
}

TEST_F(BitmapModuleTest, LoadBitmapReadsEveryPixelFormat) {
    struct Case {
        const char* name;
        LPCSTR id;
        int width, height;
        // The pixel function gives the expected COLORREF of each pixel, read back with GetPixel.
        COLORREF (*pixel)(int x, int y);
    };
    const Case cases[] = {
        {"24 bits, padded rows, from a .bmp file", MAKEINTRESOURCEA(101), 5, 3, Colors24},
        {"8 bits with a short colour table", MAKEINTRESOURCEA(102), 4, 3, Indexed8},
        {"4 bits, odd width", MAKEINTRESOURCEA(103), 5, 2, Indexed4},
        {"1 bit, two bytes a row", MAKEINTRESOURCEA(104), 11, 2, Mono1},
        {"24 bits, top-down", MAKEINTRESOURCEA(105), 2, 2, TopDown24},
        {"a named bitmap", "CHECKS", 4, 3, Indexed8},
        {"a named bitmap in other case", "Checks", 4, 3, Indexed8},
        {"a number written as #id", "#103", 5, 2, Indexed4},
    };
    Canvas screen(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HBITMAP bitmap = LoadBitmapA(module_, c.id);
        ASSERT_NE(bitmap, nullptr) << GetLastError();
        const BITMAP info = BitmapInfo(bitmap);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        // Every loaded format is expanded to 32 bits a pixel, whatever bit depth the resource had.
        EXPECT_EQ(info.bmBitsPixel, 32);
        // The memory DC is compatible with the colour screen DC so the 32-bit bitmap can be
        // selected and read with GetPixel.
        HDC memory = CreateCompatibleDC(screen.dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(GetPixel(memory, x, y), c.pixel(x, y)) << "at " << x << "," << y;
        SelectObject(memory, old);
        DeleteDC(memory);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

// The damaged resources 201 to 213 sit in the same module; each must be refused with
// ERROR_INVALID_DATA instead of being read past its end or allocated.
TEST_F(BitmapModuleTest, DamagedBitmapsGiveNull) {
    struct Case {
        int id;
        const char* damage;
    };
    const Case cases[] = {
        {201, "pixel rows cut short"},
        {202, "no pixels behind the header"},
        {203, "100000 x 100000 pixels"},
        {204, "an unknown header size"},
        {205, "zero width"},
        {206, "negative width"},
        {207, "7 bits per pixel"},
        {208, "two planes"},
        {209, "run-length compressed"},
        {210, "1000 colours in an 8-bit table"},
        {211, "a colour table cut short"},
        {212, "three bytes"},
        {213, "a header longer than the resource"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        SetLastError(0);
        EXPECT_EQ(LoadBitmapA(module_, MAKEINTRESOURCEA(c.id)), nullptr);
        EXPECT_EQ(GetLastError(), kInvalidData);
    }
    SetLastError(0);
    // An id missing from the module gives a different error from a damaged one.
    EXPECT_EQ(LoadBitmapA(module_, MAKEINTRESOURCEA(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(0);
    // A value that is no loaded module fails with ERROR_INVALID_HANDLE before any resource is
    // looked up.
    EXPECT_EQ(LoadBitmapA(reinterpret_cast<HINSTANCE>(0x7654321), MAKEINTRESOURCEA(101)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(GdiTest, TheSystemCheckMarkIsAMonochromeTickOfTheMenuCheckSize) {
    // A null module asks for the system's own bitmaps.
    HBITMAP check = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECK));
    ASSERT_NE(check, nullptr);
    const BITMAP info = BitmapInfo(check);
    EXPECT_EQ(info.bmWidth, GetSystemMetrics(SM_CXMENUCHECK));
    EXPECT_EQ(info.bmHeight, GetSystemMetrics(SM_CYMENUCHECK));
    EXPECT_EQ(info.bmBitsPixel, 1);
    // Black on white on a new DC; in the text colour on a coloured one.
    Canvas canvas(13, 13);
    HDC memory = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(memory, check);
    // Monochrome to colour uses the canvas DC's defaults, black text on white background, so the
    // tick lands in black.
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 13, 13, memory, 0, 0, SRCCOPY));
    const Ink ink = FindInk(canvas.surface, kBlack);
    EXPECT_GE(ink.count, 12);
    // 169 is 13 x 13: every pixel is black or white after the blit.
    EXPECT_EQ(ink.count + FindInk(canvas.surface, kWhite).count, 169);
    EXPECT_GE(ink.right - ink.left, 5); // a tick, not a dot
    EXPECT_GE(ink.bottom - ink.top, 5);
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    // With white text on navy background the same bits must give as many white pixels as there
    // were black ones.
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, RGB(0, 0, 128));
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 13, 13, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(FindInk(canvas.surface, kWhite).count, ink.count);
    // Px(RGB(0, 0, 128)) is 0x000080, the background where the bitmap was white.
    EXPECT_EQ(canvas.at(0, 0), 0x000080u);
    // Each load is a bitmap of its own, to be deleted.
    HBITMAP second = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECK));
    // The second load is a new handle, so deleting it leaves `check` usable.
    EXPECT_NE(second, check);
    EXPECT_TRUE(DeleteObject(second));
    SelectObject(memory, old);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(check));
    SetLastError(0);
    // An id that is no system bitmap gives null; the last error is cleared but not checked.
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(32000)), nullptr);
}

// ---- Text ----

class TextTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The white 200 x 60 canvas and red text let FindInk(..., 0xFF0000) pick out exactly the
        // glyph pixels.
        canvas_ = std::make_unique<Canvas>(200, 60, kWhite);
        // The dialog font is shared, so TearDown does not delete it.
        font_ = w95::dialog_font("MS Sans Serif", 8);
        ASSERT_NE(font_, nullptr);
        SelectObject(canvas_->dc, font_);
        SetBkMode(canvas_->dc, TRANSPARENT);
        SetTextColor(canvas_->dc, RGB(255, 0, 0));
    }
    void TearDown() override {
        // The canvas is freed before the base TearDown, so its surface DC is released first.
        canvas_.reset();
        MachineTest::TearDown();
    }
    // Refills the pixels directly, without GDI, so the DC's font, colours and background mode stay
    // as set.
    void Clear() {
        std::fill(canvas_->surface.pixels.begin(), canvas_->surface.pixels.end(), kWhite);
    }
    HDC dc() const { return canvas_->dc; }
    const Surface& surface() const { return canvas_->surface; }

    std::unique_ptr<Canvas> canvas_;
    HFONT font_ = nullptr;
};

TEST_F(TextTest, MetricsAndExtentsArePlausibleAndAgree) {
    const TEXTMETRICA tm = Metrics(dc());
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 15);
    // Ascent plus descent make up the whole cell height.
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GE(tm.tmInternalLeading, 0);
    EXPECT_GE(tm.tmAveCharWidth, 4);
    EXPECT_LE(tm.tmAveCharWidth, 8);
    EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH); // set: a proportional font

    EXPECT_EQ(Extent(dc(), "").cx, 0);
    // An empty string still has the height of a line but no width.
    EXPECT_EQ(Extent(dc(), "").cy, tm.tmHeight);
    EXPECT_EQ(Extent(dc(), "Setup Wizard").cy, tm.tmHeight);
    EXPECT_GT(Extent(dc(), "WWWW").cx, Extent(dc(), "iiii").cx); // proportional
    int sum = 0;
    // Summing single-character widths checks that the whole string's extent adds no kerning or
    // spacing.
    for (char c : std::string("Setup Wizard"))
        sum += Extent(dc(), std::string(1, c)).cx;
    EXPECT_EQ(Extent(dc(), "Setup Wizard").cx, sum);
    // The services of the window system agree with the Win32 calls.
    const SIZE extent = w95::text_extent(font_, "Setup Wizard");
    EXPECT_EQ(extent.cx, Extent(dc(), "Setup Wizard").cx);
    EXPECT_EQ(extent.cy, tm.tmHeight);
    const SIZE base = w95::font_base_units(font_);
    const int letters = Extent(dc(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx;
    // The base width is the average width of the 52 letters, rounded: if they span 312 pixels, 312
    // / 26 = 12 and (12 + 1) / 2 = 6.
    EXPECT_EQ(base.cx, (letters / 26 + 1) / 2);
    EXPECT_GE(base.cx, 5);
    EXPECT_LE(base.cx, 8);
    EXPECT_EQ(base.cy, tm.tmHeight);
    // Asking again for the same face and size returns the very same handle.
    EXPECT_EQ(w95::dialog_font("MS Sans Serif", 8), font_); // shared
}

TEST_F(TextTest, FontsFollowSizeWeightAndHeightButNotTheFace) {
    struct Case {
        const char* name;
        HFONT font;
        std::function<void(const TEXTMETRICA&, const SIZE&)> check;
    };
    const TEXTMETRICA dialog = Metrics(dc());
    const SIZE dialog_extent = Extent(dc(), "Setup Wizard");
    // The three fonts differ in face, weight and height sign; only weight and height should change
    // what is measured.
    HFONT created[] = {
        CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New"),
        CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif"),
        CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"),
    };
    LOGFONTA logfont{};
    // A negative height asks for the character height without internal leading, which the indirect
    // case checks as 16.
    logfont.lfHeight = -16;
    std::strcpy(logfont.lfFaceName, "Times New Roman");
    HFONT indirect = CreateFontIndirectA(&logfont);
    const Case cases[] = {
        {"another face at the same size", created[0],
         [&](const TEXTMETRICA& tm, const SIZE& s) {
             EXPECT_EQ(tm.tmHeight, dialog.tmHeight);
             EXPECT_EQ(s.cx, dialog_extent.cx);
         }},
        {"bold", created[1],
         [&](const TEXTMETRICA& tm, const SIZE& s) {
             EXPECT_EQ(tm.tmWeight, FW_BOLD);
             EXPECT_GT(s.cx, dialog_extent.cx);
         }},
        {"a positive height is the cell height", created[2],
         [&](const TEXTMETRICA& tm, const SIZE&) {
             EXPECT_GE(tm.tmHeight, 19);
             EXPECT_LE(tm.tmHeight, 21);
         }},
        {"CreateFontIndirectA, 12 points", indirect,
         [&](const TEXTMETRICA& tm, const SIZE& s) {
             EXPECT_GT(tm.tmHeight, dialog.tmHeight);
             // tmHeight minus the internal leading gives back the 16 pixels asked for with
             // lfHeight = -16.
             EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
             EXPECT_GT(s.cx, dialog_extent.cx);
         }},
        {"the system font is bold", static_cast<HFONT>(GetStockObject(SYSTEM_FONT)),
         [&](const TEXTMETRICA& tm, const SIZE&) {
             EXPECT_EQ(tm.tmWeight, FW_BOLD);
             EXPECT_GE(tm.tmHeight, 15); // a 16-pixel cell
             EXPECT_LE(tm.tmHeight, 17);
         }},
        {"the GUI font is the dialog font", static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)),
         [&](const TEXTMETRICA& tm, const SIZE& s) {
             EXPECT_EQ(tm.tmHeight, dialog.tmHeight);
             EXPECT_EQ(s.cx, dialog_extent.cx);
         }},
        {"a larger dialog font", w95::dialog_font("MS Sans Serif", 12, true),
         [&](const TEXTMETRICA& tm, const SIZE&) {
             EXPECT_GT(tm.tmHeight, dialog.tmHeight);
             EXPECT_EQ(tm.tmWeight, FW_BOLD);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.font, nullptr);
        // Each font is selected only for its own check and the previous one put back, so the next
        // case starts from the dialog font.
        HGDIOBJ old = SelectObject(dc(), c.font);
        c.check(Metrics(dc()), Extent(dc(), "Setup Wizard"));
        SelectObject(dc(), old);
    }
    LOGFONTA back{};
    // GetObjectA on a font returns the LOGFONTA it was made from, height sign and face name
    // unchanged.
    ASSERT_EQ(GetObjectA(indirect, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -16);
    EXPECT_STREQ(back.lfFaceName, "Times New Roman");
    for (HFONT font : created)
        EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(indirect));
}

TEST_F(TextTest, TextOutDrawsInkInTheTextColourOnATransparentOrOpaqueBackground) {
    const TEXTMETRICA tm = Metrics(dc());
    const SIZE extent = Extent(dc(), "Setup");
    struct Case {
        const char* name;
        int mode;
    };
    for (const Case& c : {Case{"transparent", TRANSPARENT}, Case{"opaque", OPAQUE}}) {
        SCOPED_TRACE(c.name);
        Clear();
        // Each case starts from a clear canvas and sets the mode and a yellow background colour;
        // only OPAQUE should use the yellow.
        SetBkMode(dc(), c.mode);
        SetBkColor(dc(), RGB(255, 255, 0));
        ASSERT_TRUE(TextOutA(dc(), 10, 20, "Setup", 5));
        const Ink ink = FindInk(surface(), 0xFF0000);
        EXPECT_GT(ink.count, 20);
        EXPECT_GE(ink.left, 10);
        // The ink box must lie inside the text cell that starts at (10, 20) and spans the extent's
        // width and the font height.
        EXPECT_LT(ink.right, 10 + extent.cx);
        EXPECT_GE(ink.top, 20);
        EXPECT_LT(ink.bottom, 20 + tm.tmHeight);
        // Only ink, background and untouched paper: no other colour.
        const Ink background = FindInk(surface(), 0xFFFF00);
        const Ink paper = FindInk(surface(), kWhite);
        // 200 x 60 pixels in all: a fourth colour, such as a blend at glyph edges, would make this
        // sum fall short.
        EXPECT_EQ(ink.count + background.count + paper.count, 200 * 60);
        if (c.mode == OPAQUE) {
            // The whole cell is ink or background.
            EXPECT_EQ(ink.count + background.count, extent.cx * tm.tmHeight);
            EXPECT_EQ(background.left, 10);
            EXPECT_EQ(background.top, 20);
        } else {
            EXPECT_EQ(background.count, 0);
        }
    }
    SetBkMode(dc(), TRANSPARENT);
}

TEST_F(TextTest, DrawTextPlacesTheTextAsTheAlignmentFlagsSay) {
    const TEXTMETRICA tm = Metrics(dc());
    const RECT box = {20, 10, 180, 50};
    const int width = Extent(dc(), "Next Page").cx;
    // Where the text's cell goes, relative to the top-left placement.
    const int right = box.right - box.left - width;
    const int centre = (box.right - box.left - width) / 2;
    // If tmHeight is 13, middle is (40 - 13) / 2 = 13 and bottom is 27.
    const int middle = (box.bottom - box.top - tm.tmHeight) / 2;
    const int bottom = box.bottom - box.top - tm.tmHeight;
    RECT r = box;
    // With top alignment DrawTextA returns one line height.
    ASSERT_EQ(DrawTextA(dc(), "Next Page", -1, &r, DT_SINGLELINE), tm.tmHeight);
    const Ink top_left = FindInk(surface(), 0xFF0000);
    ASSERT_GT(top_left.count, 20);
    EXPECT_GE(top_left.left, box.left);
    EXPECT_LE(top_left.left, box.left + 2);
    EXPECT_GE(top_left.top, box.top);
    EXPECT_LT(top_left.bottom, box.top + tm.tmHeight);
    struct Case {
        const char* name;
        UINT format;
        int dx, dy;
        // With tmHeight 13 a vertically centred line returns 13 + 13 = 26 and a bottom-aligned one
        // 40, the height of the box.
        int returned; // the height, or the offset of the text's bottom from the top
    };
    const Case cases[] = {
        {"right", DT_RIGHT, right, 0, tm.tmHeight},
        {"centred", DT_CENTER, centre, 0, tm.tmHeight},
        {"vertically centred", DT_VCENTER, 0, middle, middle + tm.tmHeight},
        {"bottom", DT_BOTTOM, 0, bottom, box.bottom - box.top},
        {"right and vertically centred", DT_RIGHT | DT_VCENTER, right, middle,
         middle + tm.tmHeight},
        {"centred both ways", DT_CENTER | DT_VCENTER, centre, middle, middle + tm.tmHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        r = box;
        EXPECT_EQ(DrawTextA(dc(), "Next Page", -1, &r, c.format | DT_SINGLELINE), c.returned);
        EXPECT_EQ(r.right, box.right); // only DT_CALCRECT changes the rectangle
        const Ink ink = FindInk(surface(), 0xFF0000);
        // The same ink count and a box shifted exactly by (dx, dy) show that alignment only moves
        // the text, never clips or redraws it.
        EXPECT_EQ(ink.count, top_left.count);
        EXPECT_EQ(ink.left, top_left.left + c.dx);
        EXPECT_EQ(ink.right, top_left.right + c.dx);
        EXPECT_EQ(ink.top, top_left.top + c.dy);
        EXPECT_EQ(ink.bottom, top_left.bottom + c.dy);
        if (c.format & DT_RIGHT) {
            // The last inked column is at the right edge, inside the box.
            EXPECT_LT(ink.right, box.right);
            EXPECT_GE(ink.right, box.right - 3);
        }
    }
}

TEST_F(TextTest, DrawTextClipsToItsRectangleUnlessToldNotTo) {
    RECT r = {20, 10, 40, 30};
    // The box is 20 pixels wide, far less than the text, so the text is cut off at its right edge.
    DrawTextA(dc(), "Wide text that will not fit", -1, &r, DT_SINGLELINE);
    Ink ink = FindInk(surface(), 0xFF0000);
    EXPECT_GT(ink.count, 0);
    EXPECT_LT(ink.right, 40);
    Clear();
    DrawTextA(dc(), "Wide text that will not fit", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    ink = FindInk(surface(), 0xFF0000);
    // With DT_NOCLIP the same text runs well past column 40.
    EXPECT_GT(ink.right, 60);
}

TEST_F(TextTest, DrawTextMeasuresWithCalcRectWithoutDrawing) {
    const int h = Metrics(dc()).tmHeight;
    auto width = [&](const char* text) { return static_cast<int>(Extent(dc(), text).cx); };
    struct Case {
        const char* name;
        const char* text;
        UINT format;
        int box_width;
        int lines;
        int width;
    };
    const Case cases[] = {
        {"one line", "Setup Wizard", DT_SINGLELINE, 300, 1, width("Setup Wizard")},
        {"a mnemonic takes no room", "&Next >", DT_SINGLELINE, 300, 1, width("Next >")},
        {"&& is one ampersand", "Tom && Jerry", DT_SINGLELINE, 300, 1, width("Tom & Jerry")},
        {"no prefix processing", "&Next >", DT_SINGLELINE | DT_NOPREFIX, 300, 1, width("&Next >")},
        {"line ends break lines", "One\nTwo\r\nThree", 0, 300, 3, width("Three")},
        {"without DT_WORDBREAK a long line stays whole", "aaaa aaaa aaaa", 0, 10, 1,
         width("aaaa aaaa aaaa")},
        {"word break at the width", "aaaa aaaa aaaa aaaa", DT_WORDBREAK, width("aaaa aaaa"), 2,
         width("aaaa aaaa")},
        {"word break a pixel short", "aaaa aaaa aaaa aaaa", DT_WORDBREAK, width("aaaa aaaa") - 1, 4,
         width("aaaa")},
        {"a word wider than the box widens it", "Supercalifragilistic", DT_WORDBREAK, 10, 1,
         width("Supercalifragilistic")},
        {"word break keeps line ends", "aaaa\naaaa aaaa", DT_WORDBREAK, 300, 2, width("aaaa aaaa")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is one pixel tall and box_width wide; DT_CALCRECT must grow it to fit the text,
        // keeping left and top.
        RECT r = {10, 5, 10 + c.box_width, 6};
        // The returned height is always lines times the line height, and nothing may be drawn.
        EXPECT_EQ(DrawTextA(dc(), c.text, -1, &r, c.format | DT_CALCRECT), c.lines * h);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.lines * h);
        EXPECT_EQ(FindInk(surface(), kWhite).count, 200 * 60); // nothing drawn
    }
    // A count shorter than the string.
    RECT r = {0, 0, 300, 0};
    // A count of 5 measures only "Setup", not the whole string.
    DrawTextA(dc(), "Setup Wizard", 5, &r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r.right, width("Setup"));
}

TEST_F(TextTest, DrawTextBreaksWordsOntoLinesBelowEachOther) {
    const int h = Metrics(dc()).tmHeight;
    // The box is exactly two words wide, so the four words fall on two lines drawn one below the
    // other.
    RECT r = {5, 2, 5 + static_cast<int>(Extent(dc(), "aaaa aaaa").cx), 58};
    EXPECT_EQ(DrawTextA(dc(), "aaaa aaaa aaaa aaaa", -1, &r, DT_WORDBREAK), 2 * h);
    const Ink ink = FindInk(surface(), 0xFF0000);
    EXPECT_GE(ink.top, 2);
    EXPECT_GE(ink.bottom, 2 + h); // ink on the second line
    EXPECT_LT(ink.bottom, 2 + 2 * h);
    EXPECT_LE(ink.right, r.right);
}

TEST_F(TextTest, MnemonicPrefixesUnderlineTheNextCharacter) {
    const TEXTMETRICA tm = Metrics(dc());
    const int n_width = Extent(dc(), "N").cx;
    // The underline sits one row below the baseline: top 10 plus the ascent plus 1.
    const int underline_row = 10 + tm.tmAscent + 1;
    RECT r = {10, 10, 190, 50};
    DrawTextA(dc(), "&Next", -1, &r, DT_SINGLELINE);
    // The underline covers the width of N from its first column on.
    for (int x = 10; x < 10 + n_width; ++x)
        EXPECT_EQ(surface().at(x, underline_row), 0xFF0000u) << x;
    // Nothing under the other letters.
    for (int x = 10 + n_width + 1; x < 10 + Extent(dc(), "Next").cx; ++x)
        EXPECT_EQ(surface().at(x, underline_row), kWhite) << x;
    // Without the prefix there is no underline; "&&" draws exactly "&";
    // DT_NOPREFIX draws the ampersand as TextOutA does.
    struct Same {
        const char* name;
        std::function<void()> draw;
        std::function<void()> reference;
    };
    // DrawTextA with top-left alignment in a box at (10, 10) places text exactly where TextOutA at
    // (10, 10) does, so the two pixel buffers can be compared whole.
    const Same cases[] = {
        {"plain text has no underline", [&] { DrawTextA(dc(), "Next", -1, &r, DT_SINGLELINE); },
         [&] { TextOutA(dc(), 10, 10, "Next", 4); }},
        {"&& is a plain ampersand", [&] { DrawTextA(dc(), "A&&B", -1, &r, DT_SINGLELINE); },
         [&] { TextOutA(dc(), 10, 10, "A&B", 3); }},
        {"DT_NOPREFIX shows the ampersand",
         [&] { DrawTextA(dc(), "&Next", -1, &r, DT_SINGLELINE | DT_NOPREFIX); },
         [&] { TextOutA(dc(), 10, 10, "&Next", 5); }},
    };
    for (const Same& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        c.draw();
        // A copy of the drawn pixels, taken before Clear wipes the surface for the reference
        // drawing.
        const std::vector<uint32_t> drawn = surface().pixels;
        Clear();
        c.reference();
        EXPECT_TRUE(drawn == surface().pixels);
        // At least some ink must be drawn, so two blank buffers cannot pass as equal.
        EXPECT_GT(FindInk(surface(), 0xFF0000).count, 10);
    }
}

// ---- Focus rectangles and 3D edges ----

TEST_F(GdiTest, DrawFocusRectInvertsADottedOutlineThatASecondCallRemoves) {
    struct Case {
        const char* name;
        RECT rect;
        // A 12 x 8 outline has 36 pixels and every other one is inverted, giving 18; a 12 x 1 line
        // gives 6, a 1 x 10 line gives 5.
        int dots; // pixels inverted by one call
    };
    const Case cases[] = {
        {"12 x 8", {3, 2, 15, 10}, 18},       {"one pixel tall", {3, 5, 15, 6}, 6},
        {"one pixel wide", {4, 1, 5, 11}, 5}, {"one pixel", {4, 4, 5, 5}, 1},
        {"empty", {6, 6, 6, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(20, 14);
        // Each pixel gets a colour derived from its index, so an inversion shows whatever the
        // colour underneath.
        for (size_t i = 0; i < canvas.surface.pixels.size(); ++i)
            canvas.surface.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
        const std::vector<uint32_t> before = canvas.surface.pixels;
        ASSERT_TRUE(DrawFocusRect(canvas.dc, &c.rect));
        int inverted = 0;
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 20; ++x) {
                const uint32_t was = before[size_t(y) * 20 + x];
                if (canvas.at(x, y) == was)
                    continue;
                ++inverted;
                // Inversion xors all three channels; a pixel changed in any other way fails here.
                EXPECT_EQ(canvas.at(x, y), was ^ 0xFFFFFF);
                const RECT& r = c.rect;
                const bool on_outline =
                    x >= r.left && x < r.right && y >= r.top && y < r.bottom &&
                    (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
                EXPECT_TRUE(on_outline) << "at " << x << "," << y;
            }
        }
        EXPECT_EQ(inverted, c.dots);
        // A second call inverts the same pixels again, so the surface must come back to exactly
        // what it was.
        ASSERT_TRUE(DrawFocusRect(canvas.dc, &c.rect));
        EXPECT_TRUE(canvas.surface.pixels == before);
    }
}

TEST_F(GdiTest, DrawEdgeDrawsTheWindows95RaisedAndSunkenBorders) {
    // Light grey and shadow grey are the button face and shadow colours of the scheme checked
    // below.
    constexpr uint32_t kLight = 0xC0C0C0, kShadow = 0x808080;
    struct Case {
        const char* name;
        UINT edge, flags;
        uint32_t outer_top_left, inner_top_left, outer_bottom_right, inner_bottom_right, middle;
    };
    // Raised edges are light then white at the top left and black then shadow at the bottom right;
    // sunken edges swap these pairs.
    const Case cases[] = {
        {"raised (buttons)", EDGE_RAISED, BF_RECT, kLight, kWhite, kBlack, kShadow, kPaper},
        {"sunken (edit and list frames)", EDGE_SUNKEN, BF_RECT, kShadow, kBlack, kWhite, kLight,
         kPaper},
        {"raised with the face filled", EDGE_RAISED, BF_RECT | BF_MIDDLE, kLight, kWhite, kBlack,
         kShadow, kLight},
        {"top and left only", EDGE_SUNKEN, BF_TOP | BF_LEFT, kShadow, kBlack, kPaper, kPaper,
         kPaper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(20, 20);
        RECT r = {5, 5, 15, 15};
        ASSERT_TRUE(DrawEdge(canvas.dc, &r, c.edge, c.flags));
        EXPECT_EQ(canvas.at(5, 5), c.outer_top_left);
        EXPECT_EQ(canvas.at(10, 5), c.outer_top_left);
        EXPECT_EQ(canvas.at(5, 10), c.outer_top_left);
        EXPECT_EQ(canvas.at(6, 6), c.inner_top_left);
        EXPECT_EQ(canvas.at(14, 14), c.outer_bottom_right);
        EXPECT_EQ(canvas.at(14, 10), c.outer_bottom_right);
        EXPECT_EQ(canvas.at(10, 14), c.outer_bottom_right);
        EXPECT_EQ(canvas.at(13, 13), c.inner_bottom_right);
        EXPECT_EQ(canvas.at(10, 10), c.middle);
        // Only cases with all four sides check the shared corners, which the bottom and right
        // lines overwrite.
        if (c.flags & BF_RIGHT) {
            // The bottom and right sides own the corners they share with the others.
            EXPECT_EQ(canvas.at(14, 5), c.outer_bottom_right);
            EXPECT_EQ(canvas.at(5, 14), c.outer_bottom_right);
        }
        // Nothing outside the rectangle.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (x < 5 || x >= 15 || y < 5 || y >= 15) {
                    ASSERT_EQ(canvas.at(x, y), kPaper) << "at " << x << "," << y;
                }
        EXPECT_EQ(r.left, 5); // without BF_ADJUST the rectangle stays
    }
    Canvas canvas(20, 20);
    RECT r = {5, 5, 15, 15};
    // BF_ADJUST moves each side inward by the two-pixel width of the edge: {5, 5, 15, 15} becomes
    // {7, 7, 13, 13}.
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST));
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 13);
    EXPECT_EQ(r.bottom, 13);
}

// ---- System colours and metrics ----

TEST_F(GdiTest, SystemColoursAreTheWindows95Scheme) {
    struct Case {
        int index;
        COLORREF color;
    };
    const Case cases[] = {
        {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
        {COLOR_3DDKSHADOW, RGB(0, 0, 0)},
        {COLOR_3DLIGHT, RGB(192, 192, 192)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
        {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_DESKTOP, RGB(0, 128, 128)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_INACTIVECAPTION, RGB(128, 128, 128)},
        {COLOR_INFOBK, RGB(255, 255, 225)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSysColor(c.index), c.color);
        // Its brush, and FillRect's "colour index + 1", paint that colour.
        HBRUSH brush = GetSysColorBrush(c.index);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(GetSysColorBrush(c.index), brush);
        Canvas canvas(4, 2);
        RECT left = {0, 0, 2, 2}, right = {2, 0, 4, 2};
        FillRect(canvas.dc, &left, brush);
        // FillRect also takes a colour index plus one in place of a brush handle; both halves must
        // show the same colour.
        FillRect(canvas.dc, &right, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(c.index + 1)));
        EXPECT_EQ(canvas.at(0, 0), Px(c.color));
        EXPECT_EQ(canvas.at(3, 1), Px(c.color));
        // The system brush survives DeleteObject, and the same handle comes back afterwards.
        EXPECT_TRUE(DeleteObject(brush)); // harmless
        EXPECT_EQ(GetSysColorBrush(c.index), brush);
    }
    // An unknown colour index gives 0 (black); an unknown brush index gives null.
    EXPECT_EQ(GetSysColor(200), 0u);
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
}

class ScreenTest : public MachineTest {
  protected:
    // The hook sets the machine's screen size to 800 x 600 before the test's machine is built,
    // which the metric and screen checks below depend on.
    void Configure(w95::MachineOptions& options) override {
        options.screen_width = 800;
        options.screen_height = 600;
    }
};

TEST_F(ScreenTest, MetricsComeFromTheMachineAndTheWindows95Defaults) {
    struct Case {
        int index;
        int value;
    };
    const Case cases[] = {
        {SM_CXSCREEN, 800}, {SM_CYSCREEN, 600}, {SM_CXMENUCHECK, 13}, {SM_CYMENUCHECK, 13},
        {SM_CXBORDER, 1},   {SM_CYBORDER, 1},   {SM_CXDLGFRAME, 3},   {SM_CYDLGFRAME, 3},
        {SM_CXEDGE, 2},     {SM_CYCAPTION, 19}, {SM_CXVSCROLL, 16},   {SM_CXICON, 32},
        {SM_CXFRAME, 4},    {SM_CYMENU, 19},    {SM_CXSMICON, 16},    {10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSystemMetrics(c.index), c.value);
    }
    // The virtual screen takes the machine's size and the desktop colour.
    w95::reset_screen_surface();
    Surface& screen = w95::screen_surface();
    EXPECT_EQ(screen.width, 800);
    EXPECT_EQ(screen.height, 600);
    // 0x008080 is Px(RGB(0, 128, 128)), the COLOR_DESKTOP value, at the bottom-right pixel.
    EXPECT_EQ(screen.at(799, 599), 0x008080u);
}

// ---- PNG ----

using testing_support::ReadPng;

TEST_F(GdiTest, SavePngWritesTheSurfaceOrAPartThatReadsBack) {
    Canvas canvas(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            SetPixel(canvas.dc, x, y, RGB(x * 30, y * 50, 255 - x * y * 7));
    const std::string dir = Scratch("png");
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        std::optional<RECT> part;
        RECT expected; // the part of the surface in the file
    };
    const Case cases[] = {
        {"the whole surface", std::nullopt, {0, 0, 7, 5}},
        {"a part", RECT{2, 1, 5, 4}, {2, 1, 5, 4}},
        {"a part reaching past the edge", RECT{4, 3, 50, 50}, {4, 3, 7, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/shot.png";
        ASSERT_TRUE(c.part ? w95::save_png(canvas.surface, *c.part, path)
                           : w95::save_png(canvas.surface, path));
        // No file named with a ".part" suffix may be left beside the saved one.
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
        const std::optional<Surface> back = ReadPng(path);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->width, c.expected.right - c.expected.left);
        ASSERT_EQ(back->height, c.expected.bottom - c.expected.top);
        for (int y = 0; y < back->height; ++y)
            for (int x = 0; x < back->width; ++x)
                ASSERT_EQ(back->at(x, y), canvas.at(c.expected.left + x, c.expected.top + y))
                    << "at " << x << "," << y;
    }
    // A part wholly outside the surface fails, and no file is written.
    EXPECT_FALSE(w95::save_png(canvas.surface, RECT{10, 10, 20, 20}, dir + "/outside.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/outside.png"));
    // A path into a missing directory also fails.
    EXPECT_FALSE(w95::save_png(canvas.surface, dir + "/no/such/dir/shot.png"));
}

} // namespace

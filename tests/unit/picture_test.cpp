/*
 * Checks LoadPicture against picture files built in memory, and the two built-in faces against
 * fixed sizes, colours and areas. The helpers stack up: words and double words make icon entries
 * and metafile records, and records get a standard header and, where wanted, a placeable one
 * before it. The fixture writes the finished bytes into a temporary directory and hands back the
 * path for LoadPicture. Good files are judged by size and a probed pixel, bad ones by a null
 * image. The built-in pictures need no files.
 */
#include "pictures/picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QSet>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "resources/builtin_pictures.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

using platform::LoadPicture;

// --- Picture files, assembled here byte by byte or written by Qt ---

void AppendWord(QByteArray& bytes, int value) {
    // Low byte first, as bitmaps, icons and metafiles store numbers: 0x020B goes out as 0B 02.
    // Bits above the sixteenth are dropped.
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}
// The low word goes first, so 0x9AC6CDD7 becomes D7 CD C6 9A.
void AppendDoubleWord(QByteArray& bytes, uint32_t value) {
    AppendWord(bytes, static_cast<int>(value & 0xFFFF));
    AppendWord(bytes, static_cast<int>(value >> 16));
}

QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One image of an icon file: a 32-bit device-independent bitmap of twice the height (the
// colour rows, then the AND mask, all zero: opaque).
QByteArray IconBitmap(const QImage& image) {
    QByteArray bytes;
    // The header's own length. The fields up to bits per pixel take 16 bytes and the six zero
    // double words below 24, which makes 40.
    AppendDoubleWord(bytes, 40);
    AppendDoubleWord(bytes, static_cast<uint32_t>(image.width()));
    AppendDoubleWord(bytes, static_cast<uint32_t>(image.height() * 2));
    AppendWord(bytes, 1);   // planes
    AppendWord(bytes, 32);  // bits per pixel
    for (int field = 0; field < 6; ++field)
        AppendDoubleWord(bytes, 0);
    // Bitmap rows are stored from the bottom up when the height is positive.
    for (int y = image.height() - 1; y >= 0; --y) {
        // A QRgb is 0xAARRGGBB, so low byte first gives the blue, green, red, alpha order of a
        // 32-bit bitmap.
        for (int x = 0; x < image.width(); ++x)
            AppendDoubleWord(bytes, image.pixel(x, y));
    }
    // The mask has one bit per pixel and its rows are padded to 32 bits: 16 pixels take 4 bytes,
    // 48 take 8.
    const int maskRowBytes = (image.width() + 31) / 32 * 4;
    bytes.append(QByteArray(maskRowBytes * image.height(), '\0'));
    return bytes;
}

// An icon file holding each image in turn, as a bitmap or, as later icons do, as a PNG.
struct IconImage {
    QImage image;
    bool asPng = false;
};
QByteArray IconFile(const std::vector<IconImage>& images) {
    QByteArray directory, payloads;
    AppendWord(directory, 0);  // reserved
    AppendWord(directory, 1);  // icon
    AppendWord(directory, static_cast<int>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: 54 for three
    // images. A 16 by 16 bitmap takes 40 + 1024 + 64 = 1128 bytes, so the next image would start
    // at 1182.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (const IconImage& entry : images) {
        const QByteArray payload =
            entry.asPng ? Encoded(entry.image, "PNG") : IconBitmap(entry.image);
        // Width and height have one byte each, so images must stay below 256 pixels a side here.
        directory.append(static_cast<char>(entry.image.width()));
        directory.append(static_cast<char>(entry.image.height()));
        directory.append('\0');  // colour count
        directory.append('\0');  // reserved
        AppendWord(directory, 1);
        AppendWord(directory, 32);
        AppendDoubleWord(directory, static_cast<uint32_t>(payload.size()));
        AppendDoubleWord(directory, offset);
        // Moves on only after this entry's offset is written, and in step with `payloads`;
        // otherwise the entries would point into the wrong image.
        offset += static_cast<uint32_t>(payload.size());
        payloads += payload;
    }
    return directory + payloads;
}

// Metafile records: size in words, function number, parameters.
QByteArray Record(int function, std::initializer_list<int> parameters) {
    QByteArray bytes;
    // The size counts itself (two words) and the function number (one), so a record with two
    // parameters is 5 words long.
    AppendDoubleWord(bytes, 3 + static_cast<uint32_t>(parameters.size()));
    AppendWord(bytes, function);
    for (int parameter : parameters)
        AppendWord(bytes, parameter);
    return bytes;
}

// A metafile that fills `filled` in `colour` (red in the lowest byte) with no outline, in a
// window of `width` by `height` units.
QByteArray FilledRectangleRecords(int width, int height, uint32_t colour, QRect filled) {
    // Most parameters run backwards, y before x and bottom before top. Objects are numbered as
    // they are created, so SelectObject 0 is the brush and 1 the pen. QRect's right and bottom are
    // the last pixels inside, while Rectangle wants the edge beyond: QRect(720, 0, 720, 720) has
    // right 1439 and is written as 1440.
    return Record(0x020B, {0, 0}) +           // SetWindowOrg
           Record(0x020C, {height, width}) +  // SetWindowExt
           Record(0x02FC, {0, static_cast<int>(colour & 0xFFFF), static_cast<int>(colour >> 16),
                           0}) +              // CreateBrushIndirect
           Record(0x012D, {0}) +              // SelectObject
           Record(0x02FA, {5, 0, 0, 0, 0}) +  // CreatePenIndirect, no pen
           Record(0x012D, {1}) +              // SelectObject
           Record(0x041B, {filled.bottom() + 1, filled.right() + 1, filled.top(),
                           filled.left()}) +  // Rectangle
           Record(0x0000, {});                // end of file
}

// A metafile that draws a "V" in a `colour` pen across a window of `width` by `height`.
QByteArray VeeRecords(int width, int height, uint32_t colour) {
    // Polyline takes a point count and then x before y, unlike the window records. For 96 by 96
    // the line runs (0, 0), (48, 95), (95, 0) and is left open at the top.
    return Record(0x020B, {0, 0}) + Record(0x020C, {height, width}) +
           Record(0x02FA, {0, 1, 0, static_cast<int>(colour & 0xFFFF),
                           static_cast<int>(colour >> 16)}) +                // CreatePenIndirect
           Record(0x012D, {0}) +                                             // SelectObject
           Record(0x0325, {3, 0, 0, width / 2, height - 1, width - 1, 0}) +  // Polyline
           Record(0x0000, {});
}

QByteArray StandardMetafile(const QByteArray& records) {
    QByteArray bytes;
    AppendWord(bytes, 1);       // in memory
    AppendWord(bytes, 9);       // header words
    AppendWord(bytes, 0x0300);  // version
    // The size is in words and includes this 18-byte header: the filled rectangle's records are 86
    // bytes, giving 52.
    AppendDoubleWord(bytes, static_cast<uint32_t>((18 + records.size()) / 2));
    AppendWord(bytes, 2);        // objects
    AppendDoubleWord(bytes, 8);  // largest record
    AppendWord(bytes, 0);        // unused
    return bytes + records;
}

// The placeable header: frame from (0, 0) to (width, height) in units of which
// `unitsPerInch` make an inch, and its checksum.
QByteArray PlaceableMetafile(int width, int height, int unitsPerInch, const QByteArray& records) {
    QByteArray header;
    AppendDoubleWord(header, 0x9AC6CDD7);
    // The 4-byte key and these eight words make 20 bytes; the checksum brings the header to 22.
    for (int word : {0, 0, 0, width, height, unitsPerInch, 0, 0})
        AppendWord(header, word);
    int checksum = 0;
    for (qsizetype at = 0; at < header.size(); at += 2) {
        // XOR of the ten words before it. The casts keep bytes above 127 from being sign-extended
        // into the upper bits. For the 1440 by 720 frame at 1440 per inch, the key gives 0x5711,
        // the two 1440s cancel, and 720 makes it 0x55C1.
        checksum ^= static_cast<uint8_t>(header[at]) | static_cast<uint8_t>(header[at + 1]) << 8;
    }
    AppendWord(header, checksum);
    return header + StandardMetafile(records);
}

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
constexpr uint32_t kRedRef = 0x0000FF;  // red in the lowest byte
constexpr uint32_t kBlueRef = 0xFF0000;

// --- Loading pictures ---

class PictureFiles : public testing::Test {
  protected:
    std::string Write(const std::string& name, const QByteArray& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(dir_.File(name), std::ios::binary)
            .write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
        return dir_.File(name).string();
    }
    std::string PathOf(const std::string& name) const { return dir_.File(name).string(); }

  private:
    test::TempWindowsDir dir_;
};

struct GoodPicture {
    const char* what;
    // The two names differ in the row that writes FACE.BMP and loads face.bmp, which needs a
    // lookup that ignores case.
    const char* writtenAs;
    const char* loadedAs;
    QByteArray bytes;
    QSize size;
    QPoint probe;  // a pixel that must show `colour`
    QColor colour;
};

TEST_F(PictureFiles, LoadsEachKindByItsContent) {
    // Converted first so that Qt writes an 8-bit bitmap with a colour table.
    QImage indexed = Filled(20, 10, kBlue).convertToFormat(QImage::Format_Indexed8);
    // In three.ico the largest image is the middle one, so taking the first or the last would show
    // red instead of blue.
    const GoodPicture cases[] = {
        {"bitmap",
         "plain.bmp",
         "plain.bmp",
         Encoded(Filled(20, 10, kRed), "BMP"),
         {20, 10},
         {10, 5},
         kRed},
        {"256-colour bitmap named .dib",
         "face.dib",
         "face.dib",
         Encoded(indexed, "BMP"),
         {20, 10},
         {19, 9},
         kBlue},
        {"upper-case name, stored in lower case",
         "FACE.BMP",
         "face.bmp",
         Encoded(Filled(7, 3, kRed), "BMP"),
         {7, 3},
         {0, 0},
         kRed},
        {"bitmap under a metafile's name",
         "looks.wmf",
         "looks.wmf",
         Encoded(Filled(5, 6, kBlue), "BMP"),
         {5, 6},
         {2, 3},
         kBlue},
        {"icon: the largest of its images, wherever it lies",
         "three.ico",
         "three.ico",
         IconFile({{Filled(16, 16, kRed)}, {Filled(48, 48, kBlue)}, {Filled(32, 32, kRed)}}),
         {48, 48},
         {24, 24},
         kBlue},
        {"icon whose largest image is a PNG",
         "png.ico",
         "png.ico",
         IconFile({{Filled(16, 16, kRed)}, {Filled(48, 48, kBlue), true}}),
         {48, 48},
         {47, 47},
         kBlue},
        // one inch by half an inch at 96 dots per inch; only the right half is filled, so the
        // frame must come from the header, not from what the metafile draws
        {"placeable metafile",
         "half.wmf",
         "half.wmf",
         PlaceableMetafile(1440, 720, 1440,
                           FilledRectangleRecords(1440, 720, kRedRef, QRect(720, 0, 720, 720))),
         {96, 48},
         {72, 24},
         kRed},
        {"metafile without a placeable header",
         "plain.wmf",
         "plain.wmf",
         StandardMetafile(FilledRectangleRecords(200, 100, kBlueRef, QRect(0, 0, 200, 100))),
         {200, 100},
         {100, 50},
         kBlue},
    };
    for (const GoodPicture& picture : cases) {
        SCOPED_TRACE(picture.what);
        Write(picture.writtenAs, picture.bytes);
        const QImage image = LoadPicture(PathOf(picture.loadedAs));
        // Stops the test here, since a null image has no pixel to probe.
        ASSERT_FALSE(image.isNull());
        // Leaves a pixel for rounding when units are turned into pixels; the colour below must
        // match exactly.
        EXPECT_NEAR(image.width(), picture.size.width(), 1);
        EXPECT_NEAR(image.height(), picture.size.height(), 1);
        EXPECT_EQ(image.pixelColor(picture.probe), picture.colour);
    }
}

TEST_F(PictureFiles, MetafileLeavesWhatItDoesNotDrawTransparent) {
    struct Case {
        const char* what;
        QByteArray records;
        QPoint untouched;
    };
    // The filled shape starts at x = 48, so x = 24 is bare; (48, 24) lies between the arms of the
    // V.
    const Case cases[] = {
        {"beside a filled shape",
         FilledRectangleRecords(96, 96, kRedRef, QRect(48, 0, 48, 96)),
         {24, 48}},
        // an open line is no shape to fill, though SVG would fill it black
        {"inside an open line", VeeRecords(96, 96, kRedRef), {48, 24}},
    };
    for (const Case& metafile : cases) {
        SCOPED_TRACE(metafile.what);
        // Both cases use one name, and the second write replaces the first file. At 96 units per
        // inch a unit is a pixel, so the probes need no scaling.
        const QImage image =
            LoadPicture(Write("open.wmf", PlaceableMetafile(96, 96, 96, metafile.records)));
        ASSERT_EQ(image.size(), QSize(96, 96));
        EXPECT_EQ(image.pixelColor(metafile.untouched).alpha(), 0);
    }
}

TEST_F(PictureFiles, HugeMetafileFrameIsDrawnSmallerInItsShape) {
    // 32000 units at one unit per inch would be three million pixels wide
    const std::string path = Write(
        "huge.wmf", PlaceableMetafile(
                        32000, 16000, 1,
                        FilledRectangleRecords(32000, 16000, kRedRef, QRect(0, 0, 32000, 16000))));
    const QImage image = LoadPicture(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), 4096);
    // A height rounded by one pixel shifts the doubled value by two.
    EXPECT_NEAR(image.width(), image.height() * 2, 2);
}

struct BadPicture {
    const char* what;
    const char* name;  // nullptr: the file is not written
    QByteArray bytes;
};

TEST_F(PictureFiles, AnythingElseGivesANullPicture) {
    const QByteArray bitmap = Encoded(Filled(40, 40, kRed), "BMP");
    // The larger image comes last and ends in a 128-byte mask, so the row that drops 100 bytes
    // cuts into that mask and leaves its colour rows whole.
    const QByteArray icon = IconFile({{Filled(16, 16, kRed)}, {Filled(32, 32, kBlue)}});
    const QByteArray records = FilledRectangleRecords(200, 100, kRedRef, QRect(0, 0, 200, 100));
    const QByteArray metafile = PlaceableMetafile(200, 100, 96, records);
    // a record claiming to be no words long would never move a walker on
    QByteArray zeroRecord = StandardMetafile(records);
    // The first record follows the 18-byte header, and its size is the first 4 bytes. Equal
    // lengths keep all later bytes in place.
    zeroRecord.replace(18, 4, QByteArray(4, '\0'));

    // The end record is 3 words, so dropping 6 bytes removes exactly that. Ten bytes of an icon
    // are its header and a quarter of the first entry.
    const BadPicture cases[] = {
        {"missing file", nullptr, {}},
        {"empty file", "empty.bmp", {}},
        {"text named .bmp", "notes.bmp", "This is not a picture.\r\n"},
        {"PNG, not one of the desktop's kinds", "modern.bmp", Encoded(Filled(4, 4, kRed), "PNG")},
        {"bitmap cut off in its pixels", "cut.bmp", bitmap.left(bitmap.size() / 2)},
        {"bitmap cut off in its header", "head.bmp", bitmap.left(20)},
        {"icon cut off in its images", "cut.ico", icon.left(icon.size() - 100)},
        {"icon cut off in its directory", "dir.ico", icon.left(10)},
        {"metafile cut off before its end record", "cut.wmf", metafile.left(metafile.size() - 6)},
        {"metafile header alone", "head.wmf", metafile.left(22 + 18)},
        {"metafile record of no length", "zero.wmf", zeroRecord},
        {"placeable metafile with an empty frame", "flat.wmf",
         PlaceableMetafile(200, 0, 96, records)},
        {"placeable metafile with no units per inch", "units.wmf",
         PlaceableMetafile(200, 100, 0, records)},
    };
    for (const BadPicture& picture : cases) {
        SCOPED_TRACE(picture.what);
        // No row writes missing.bmp, so it stays absent for the row without a name.
        const std::string name = picture.name ? picture.name : "missing.bmp";
        if (picture.name)
            Write(name, picture.bytes);
        EXPECT_TRUE(LoadPicture(PathOf(name)).isNull());
    }
}

TEST_F(PictureFiles, NamesThatAreNoFileGiveANullPicture) {
    EXPECT_TRUE(LoadPicture("").isNull());
    // The directory exists and bears a bitmap's name, so neither test of existence nor of
    // extension would turn it away.
    std::filesystem::create_directory(PathOf("folder.bmp"));
    EXPECT_TRUE(LoadPicture(PathOf("folder.bmp")).isNull());
}

// --- The built-in pictures ---

QSet<QRgb> ColoursIn(const QImage& image, QRect area) {
    // QRect's bottom and right belong to the area, hence <= in the loops. pixel() looks an indexed
    // picture's colours up in its table, so colours are gathered, not indices.
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours;
}

// Compares colours, not table indices, so two pictures with differently ordered colour tables can
// still match. The area must lie within both.
bool SameIn(const QImage& a, const QImage& b, QRect area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    }
    return true;
}

TEST(BuiltinPictures, AreSmall256ColourPicturesOnBlack) {
    for (const QImage& picture : {BuiltinMovingPicture(), BuiltinSecondPicture()}) {
        EXPECT_EQ(picture.size(), QSize(100, 125));
        EXPECT_EQ(picture.format(), QImage::Format_Indexed8);
        EXPECT_LE(picture.colorCount(), 256);
        const QRgb black = qRgb(0, 0, 0);
        for (QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 124), QPoint(99, 124)}) {
            EXPECT_EQ(picture.pixel(corner), black);
        }
    }
}

TEST(BuiltinPictures, MovingFaceShowsEachFeatureInItsColour) {
    const QImage face = BuiltinMovingPicture();
    // The five feature colours below and the black ground make up the six allowed, leaving no room
    // for a blended shade.
    const QSet<QRgb> colours = ColoursIn(face, face.rect());
    for (QRgb key : {qRgb(0, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 0, 255),
                     qRgb(255, 255, 0)}) {
        EXPECT_TRUE(colours.contains(key)) << std::hex << key;
    }
    // bright lines only: no smoothing shades between them and the black ground
    EXPECT_LE(colours.size(), 6);
}

TEST(BuiltinPictures, SecondFaceIsTheSameFaceWithAnotherMouth) {
    const QImage first = BuiltinMovingPicture();
    const QImage second = BuiltinSecondPicture();
    // Rows 48 to 77 across the full width, clear of the mouth area, which starts at row 80. One
    // differing pixel there is enough for the second check.
    const QRect eyesNoseAndEars(0, 48, 100, 30);
    const QRect mouth(15, 80, 70, 40);
    EXPECT_TRUE(SameIn(first, second, eyesNoseAndEars));
    EXPECT_FALSE(SameIn(first, second, mouth));
}

}  // namespace
}  // namespace kestsss

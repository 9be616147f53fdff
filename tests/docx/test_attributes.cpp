// Typed attributes and unit rules: what each simple type reads from a file (malformed
// values read as absent, never as garbage), what it writes, and the one rounding rule
// for font sizes.
#include "docx/attributes.h"
#include "docx/run.h"
#include "docx/units.h"
#include "docx_fixture.h"

#include <climits>

using docxtest::Fixture;
namespace st = docx::st;
namespace units = docx::units;
namespace xml = docx::xml;

TEST(Units, FontSizesDropAnyFractionOfAHalfPoint) {
    const std::vector<std::pair<double, int>> cases = {
        {10.5, 21}, {10.25, 20}, {10.3, 20}, {10.75, 21}, {12, 24}, {31.4999999, 63}, {0.2, 0}, {-3, -6},
    };
    for (const auto& [pt, half_points] : cases) {
        SCOPED_TRACE(pt);
        EXPECT_EQ(units::pt_to_half_points(pt), half_points);
    }
    // The run never writes a size below one half-point.
    Fixture f(QStringLiteral("<w:p><w:r><w:t>字</w:t></w:r></w:p>"));
    docx::Run run = f.para().runs().at(0);
    for (const auto& [pt, half_points] : cases) {
        run.set_size_pt(pt);
        EXPECT_EQ(run.size_half_points(), std::max(half_points, 1)) << pt;
    }
}

TEST(Units, BorderWidthsAreWholeEighthsAndNeverNegative) {
    const std::vector<std::pair<double, int>> cases = {{1.0, 8}, {0.5, 4}, {0.375, 3}, {0.3, 2}, {0, 0}, {-1, 0}, {1e12, INT_MAX}};
    for (const auto& [pt, eighths] : cases) EXPECT_EQ(units::pt_to_eighth_points(pt), eighths) << pt;
}

TEST(TypedAttributes, ReadEveryFormTheTypeAllowsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<int> signed_twips, twips, half_points, eighths;
    };
    const std::vector<Case> cases = {
        {"720", 720, 720, 720, 720},
        {" 240.0 ", 240, 240, 240, 240},
        {"-360", -360, std::nullopt, std::nullopt, std::nullopt},
        {"1in", 1440, 1440, 144, std::nullopt},
        {"2.54cm", 1440, 1440, 144, std::nullopt},
        {"10.5pt", 210, 210, 21, std::nullopt},
        {"1pc", 240, 240, 24, std::nullopt},
        {"-0.5in", -720, std::nullopt, std::nullopt, std::nullopt},
        {"99999999999", INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"12px", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"cm", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString s = QString::fromUtf8(c.text);
        EXPECT_EQ(st::SignedTwips::from_xml(s), c.signed_twips);
        EXPECT_EQ(st::Twips::from_xml(s), c.twips);
        EXPECT_EQ(st::HalfPoints::from_xml(s), c.half_points);
        EXPECT_EQ(st::EighthPoints::from_xml(s), c.eighths);
        // Read from the file's bytes, each type gives the same.
        EXPECT_EQ(st::SignedTwips::from_utf8(c.text), c.signed_twips);
        EXPECT_EQ(st::Twips::from_utf8(c.text), c.twips);
        EXPECT_EQ(st::HalfPoints::from_utf8(c.text), c.half_points);
        EXPECT_EQ(st::EighthPoints::from_utf8(c.text), c.eighths);
    }
}

TEST(TypedAttributes, PlainNumbersReadFromBytesAsFromText) {
    // The bytes of a plain whole number are read without decoding; at the edges of
    // that form (signs, zeros, length, a stray character) both readings agree.
    struct Case {
        const char* text;
        std::optional<int> signed_twips, unsigned_types;
    };
    const std::vector<Case> cases = {
        {"0", 0, 0},
        {"-0", 0, 0},
        {"007", 7, 7},
        {"-", std::nullopt, std::nullopt},
        {"--5", std::nullopt, std::nullopt},
        {"+21", 21, 21},
        {"999999999", 999999999, 999999999},
        {"2147483647", INT_MAX, INT_MAX},
        {"2147483648", INT_MAX, INT_MAX},
        {"-2147483648", INT_MIN, std::nullopt},
        {"-999999999", -999999999, std::nullopt},
        {"21 ", 21, 21},
        {"2 1", std::nullopt, std::nullopt},
        {"21x", std::nullopt, std::nullopt},
        {"２１", std::nullopt, std::nullopt},  // full-width digits are not a number here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(st::SignedTwips::from_utf8(c.text), c.signed_twips);
        EXPECT_EQ(st::SignedTwips::from_xml(text), c.signed_twips);
        for (auto [from_utf8, from_xml] : {std::pair{&st::Twips::from_utf8, &st::Twips::from_xml},
                                           std::pair{&st::HalfPoints::from_utf8, &st::HalfPoints::from_xml},
                                           std::pair{&st::EighthPoints::from_utf8, &st::EighthPoints::from_xml}}) {
            EXPECT_EQ(from_utf8(c.text), c.unsigned_types);
            EXPECT_EQ(from_xml(text), c.unsigned_types);
        }
    }

    // A value the tree holds in more than one piece is read whole.
    Fixture f(QStringLiteral("<w:p><w:r><w:rPr><w:sz w:val=\"2\"/></w:rPr><w:t>字</w:t></w:r></w:p>"));
    xmlNode* sz = xml::child(f.para().runs().at(0).rpr_if_any(), "sz");
    xmlAttr* val = sz->properties;
    ASSERT_TRUE(val && val->children);
    xmlNode* more = xmlNewDocText(sz->doc, reinterpret_cast<const xmlChar*>("4"));
    more->parent = reinterpret_cast<xmlNode*>(val);
    more->prev = val->children;
    val->children->next = more;
    val->last = more;
    EXPECT_EQ(docx::attr::SZ.get(sz), 24);
    EXPECT_EQ(xml::attr(sz, "val"), QStringLiteral("24"));
}

TEST(TypedAttributes, OnOffColourAndPercentage) {
    const std::vector<std::pair<const char*, std::optional<bool>>> on_off = {
        {"true", true}, {"1", true}, {"On", true}, {"false", false}, {"0", false}, {"OFF", false}, {"yes", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, value] : on_off) EXPECT_EQ(st::OnOff::from_xml(QString::fromUtf8(text)), value) << text;

    const std::vector<std::pair<const char*, std::optional<QString>>> colours = {
        {"ff0000", QStringLiteral("FF0000")}, {"AUTO", QStringLiteral("auto")}, {"12345", std::nullopt},
        {"GG0000", std::nullopt},             {"#FF0000", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& [text, value] : colours) EXPECT_EQ(st::HexColor::from_xml(QString::fromUtf8(text)), value) << text;

    EXPECT_EQ(st::Percentage::from_xml(u"50%"), 50.0);
    EXPECT_EQ(st::Percentage::from_xml(u"150"), 150.0);
    EXPECT_EQ(st::Percentage::from_xml(u"%"), std::nullopt);
}

TEST(TypedAttributes, MalformedValuesInAFileFallBackToTheDefault) {
    // A hostile or careless writer: sizes, switches and indents that are not numbers.
    Fixture f(QStringLiteral(
        "<w:p><w:pPr><w:pageBreakBefore w:val=\"maybe\"/><w:ind w:left=\"lots\" w:firstLine=\"-5\"/></w:pPr>"
        "<w:r><w:rPr><w:b w:val=\"nah\"/><w:sz w:val=\"big\"/><w:color w:val=\"red\"/></w:rPr><w:t>字</w:t></w:r></w:p>"));
    docx::Run run = f.para().runs().at(0);
    EXPECT_EQ(run.size_half_points(), std::nullopt);
    EXPECT_EQ(run.size_pt(), std::nullopt);
    // A switch element whose value the type does not know reads as on: it is present.
    EXPECT_EQ(run.bold(), true);
    EXPECT_TRUE(f.para().page_break_before());
    const xmlNode* ind = xml::child(f.para().ppr_if_any(), "ind");
    EXPECT_EQ(docx::attr::IND_LEFT.get_or(ind, 0), 0);
    EXPECT_EQ(docx::attr::IND_FIRST_LINE.get(ind), std::nullopt);
    EXPECT_EQ(docx::attr::COLOR.get(xml::child(run.rpr_if_any(), "color")), std::nullopt);
    EXPECT_EQ(docx::attr::SZ.get(nullptr), std::nullopt);

    // Writing goes through the same types: a negative indent of a kind that cannot be
    // negative is written as none; nullopt removes the attribute.
    xmlNode* w = const_cast<xmlNode*>(ind);
    docx::attr::IND_HANGING.set(w, -40);
    EXPECT_EQ(xml::attr(w, "hanging"), QStringLiteral("0"));
    docx::attr::IND_LEFT.set(w, std::nullopt);
    EXPECT_FALSE(xml::attr(w, "left"));
}

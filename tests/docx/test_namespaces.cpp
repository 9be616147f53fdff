// The namespace table and the settings part.
#include "docx/namespaces.h"
#include "docx_fixture.h"

#include <set>

using docxtest::Fixture;
namespace ns = docx::ns;
namespace xml = docx::xml;

// The table has to be one-to-one. insert().second is false for a value already in the set, so a
// repeated prefix or URI fails on its own entry, which SCOPED_TRACE names.
TEST(Namespaces, EachPrefixAndUriIsKnownOnceBothWays) {
    std::set<std::string> prefixes, uris;
    for (const ns::Prefixed& e : ns::TABLE) {
        SCOPED_TRACE(e.prefix);
        EXPECT_TRUE(prefixes.insert(e.prefix).second);
        EXPECT_TRUE(uris.insert(e.uri).second);
        EXPECT_STREQ(ns::uri(e.prefix), e.uri);
        EXPECT_STREQ(ns::prefix(e.uri), e.prefix);
    }
    // Lookups in both directions answer an unknown key with null, so callers have to test the
    // result before using it as a string.
    EXPECT_EQ(ns::uri("nope"), nullptr);
    EXPECT_EQ(ns::prefix("urn:nothing"), nullptr);
    // The declarations keep the order of the arguments and are parted by one space, with none at
    // either end.
    EXPECT_EQ(ns::declarations({"w", "r"}),
              std::string("xmlns:w=\"") + ns::W + "\" xmlns:r=\"" + ns::R + "\"");
    EXPECT_THROW(ns::declarations({"w", "zz"}), std::logic_error);
}

TEST(Namespaces, FragmentsMayUseTheConventionalPrefixes) {
    Fixture f(QStringLiteral("<w:p/>"));
    // The fragment declares none of its prefixes (w, mc, wp, a, v, o), so parse_element has to
    // supply the bindings.
    const xmlNode* e = xml::parse_element(
        f.para().element(),
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:inline><a:graphic/></wp:inline></w:drawing>"
        "</mc:Choice><mc:Fallback><w:pict><v:shape o:spid=\"1\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(xml::is_ns(e->children, ns::MC, "AlternateContent"));
}

TEST(SettingsPart, FoundWithoutCreatingAndCreatedOnlyWhenAskedFor) {
    Fixture f(QStringLiteral("<w:p/>"));  // the fixture's package has no settings part
    EXPECT_EQ(f.doc->settings_if_any(), nullptr);
    EXPECT_FALSE(f.doc->package().has_part(QStringLiteral("word/settings.xml")));
    xmlNode* created = f.doc->settings();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(f.doc->settings_if_any(), created);
    // The value is written through the created node and read back after saving, which shows that
    // the new part reaches the package.
    xml::set_child_val(created, "defaultTabStop", QStringLiteral("420"));
    auto saved = f.save_and_check();
    ASSERT_NE(saved->settings_if_any(), nullptr);
    EXPECT_EQ(xml::child_val(saved->settings_if_any(), "defaultTabStop"), QStringLiteral("420"));
}

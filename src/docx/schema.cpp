// Child order of WordprocessingML property containers, read from the sequences of the
// WordprocessingML schema (wml.xsd, transitional). A run's and a paragraph mark's w:rPr
// share one list (the paragraph mark's, which adds the revision marks in front).
// Members of another namespace carry their prefix ("m:mathPr" in w:settings).
#include "docx/schema.h"

#include <unordered_map>

namespace docx::schema {

namespace {

using Order = std::vector<std::string_view>;

// Built on the first call and never changed afterwards, so pointers and views into it stay good
// for the rest of the program. Both the keys and the child names are views of string literals,
// which is why nothing here owns a string. A container's list may name only some of its children:
// "p" lists just pPr, so a w:r inside it has no position.
const std::unordered_map<std::string_view, Order>& orders() {
    static const std::unordered_map<std::string_view, Order> table = {
        // CT_PPr
        {"pPr", {
                 "pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl",
                 "numPr", "suppressLineNumbers", "pBdr", "shd", "tabs", "suppressAutoHyphens",
                 "kinsoku", "wordWrap", "overflowPunct", "topLinePunct", "autoSpaceDE",
                 "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind",
                 "contextualSpacing", "mirrorIndents", "suppressOverlap", "jc", "textDirection",
                 "textAlignment", "textboxTightWrap", "outlineLvl", "divId", "cnfStyle", "rPr",
                 "sectPr", "pPrChange"
             }},
        // CT_ParaRPr
        {"rPr", {
                 "ins", "del", "moveFrom", "moveTo", "rStyle", "rFonts", "b", "bCs", "i", "iCs",
                 "caps", "smallCaps", "strike", "dstrike", "outline", "shadow", "emboss", "imprint",
                 "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern",
                 "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText",
                 "vertAlign", "rtl", "cs", "em", "lang", "eastAsianLayout", "specVanish", "oMath",
                 "rPrChange"
             }},
        // CT_SectPr
        {"sectPr", {
                 "headerReference", "footerReference", "footnotePr", "endnotePr", "type", "pgSz",
                 "pgMar", "paperSrc", "pgBorders", "lnNumType", "pgNumType", "cols", "formProt",
                 "vAlign", "noEndnote", "titlePg", "textDirection", "bidi", "rtlGutter", "docGrid",
                 "printerSettings", "sectPrChange"
             }},
        // CT_TblPr
        {"tblPr", {
                 "tblStyle", "tblpPr", "tblOverlap", "bidiVisual", "tblStyleRowBandSize",
                 "tblStyleColBandSize", "tblW", "jc", "tblCellSpacing", "tblInd", "tblBorders",
                 "shd", "tblLayout", "tblCellMar", "tblLook", "tblCaption", "tblDescription",
                 "tblPrChange"
             }},
        // CT_TblPrEx
        {"tblPrEx", {
                 "tblW", "jc", "tblCellSpacing", "tblInd", "tblBorders", "shd", "tblLayout",
                 "tblCellMar", "tblLook", "tblPrExChange"
             }},
        // CT_TrPr
        {"trPr", {
                 "cnfStyle", "divId", "gridBefore", "gridAfter", "wBefore", "wAfter", "cantSplit",
                 "trHeight", "tblHeader", "tblCellSpacing", "jc", "hidden", "ins", "del",
                 "trPrChange"
             }},
        // CT_TcPr
        {"tcPr", {
                 "cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders", "shd", "noWrap",
                 "tcMar", "textDirection", "tcFitText", "vAlign", "hideMark", "headers", "cellIns",
                 "cellDel", "cellMerge", "tcPrChange"
             }},
        // CT_Settings
        {"settings", {
                 "writeProtection", "view", "zoom", "removePersonalInformation", "removeDateAndTime",
                 "doNotDisplayPageBoundaries", "displayBackgroundShape", "printPostScriptOverText",
                 "printFractionalCharacterWidth", "printFormsData", "embedTrueTypeFonts",
                 "embedSystemFonts", "saveSubsetFonts", "saveFormsData", "mirrorMargins",
                 "alignBordersAndEdges", "bordersDoNotSurroundHeader", "bordersDoNotSurroundFooter",
                 "gutterAtTop", "hideSpellingErrors", "hideGrammaticalErrors", "activeWritingStyle",
                 "proofState", "formsDesign", "attachedTemplate", "linkStyles",
                 "stylePaneFormatFilter", "stylePaneSortMethod", "documentType", "mailMerge",
                 "revisionView", "trackRevisions", "doNotTrackMoves", "doNotTrackFormatting",
                 "documentProtection", "autoFormatOverride", "styleLockTheme", "styleLockQFSet",
                 "defaultTabStop", "autoHyphenation", "consecutiveHyphenLimit", "hyphenationZone",
                 "doNotHyphenateCaps", "showEnvelope", "summaryLength", "clickAndTypeStyle",
                 "defaultTableStyle", "evenAndOddHeaders", "bookFoldRevPrinting", "bookFoldPrinting",
                 "bookFoldPrintingSheets", "drawingGridHorizontalSpacing",
                 "drawingGridVerticalSpacing", "displayHorizontalDrawingGridEvery",
                 "displayVerticalDrawingGridEvery", "doNotUseMarginsForDrawingGridOrigin",
                 "drawingGridHorizontalOrigin", "drawingGridVerticalOrigin", "doNotShadeFormData",
                 "noPunctuationKerning", "characterSpacingControl", "printTwoOnOne",
                 "strictFirstAndLastChars", "noLineBreaksAfter", "noLineBreaksBefore",
                 "savePreviewPicture", "doNotValidateAgainstSchema", "saveInvalidXml",
                 "ignoreMixedContent", "alwaysShowPlaceholderText", "doNotDemarcateInvalidXml",
                 "saveXmlDataOnly", "useXSLTWhenSaving", "saveThroughXslt", "showXMLTags",
                 "alwaysMergeEmptyNamespace", "updateFields", "hdrShapeDefaults", "footnotePr",
                 "endnotePr", "compat", "docVars", "rsids", "m:mathPr", "attachedSchema",
                 "themeFontLang", "clrSchemeMapping", "doNotIncludeSubdocsInStats",
                 "doNotAutoCompressPictures", "forceUpgrade", "captions", "readModeInkLockDown",
                 "smartTagType", "sl:schemaLibrary", "shapeDefaults", "doNotEmbedSmartTags",
                 "decimalSymbol", "listSeparator"
             }},
        // CT_PBdr
        {"pBdr", {"top", "left", "bottom", "right", "between", "bar"}},
        // CT_TcMar
        {"tcMar", {"top", "start", "left", "bottom", "end", "right"}},
        // CT_TblBorders
        {"tblBorders", {"top", "start", "left", "bottom", "end", "right", "insideH", "insideV"}},
        // CT_TcBorders
        {"tcBorders", {
                 "top", "start", "left", "bottom", "end", "right", "insideH", "insideV", "tl2br",
                 "tr2bl"
             }},
        // CT_TblCellMar
        {"tblCellMar", {"top", "start", "left", "bottom", "end", "right"}},
        // CT_Style
        {"style", {
                 "name", "aliases", "basedOn", "next", "link", "autoRedefine", "hidden",
                 "uiPriority", "semiHidden", "unhideWhenUsed", "qFormat", "locked", "personal",
                 "personalCompose", "personalReply", "rsid", "pPr", "rPr", "tblPr", "trPr", "tcPr",
                 "tblStylePr"
             }},
        // CT_NumPr
        {"numPr", {"ilvl", "numId", "numberingChange", "ins"}},
        // CT_DocDefaults
        {"docDefaults", {"rPrDefault", "pPrDefault"}},
        // CT_PageBorders
        {"pgBorders", {"top", "left", "bottom", "right"}},
        // CT_Lvl
        {"lvl", {
                 "start", "numFmt", "lvlRestart", "pStyle", "isLgl", "suff", "lvlText",
                 "lvlPicBulletId", "legacy", "lvlJc", "pPr", "rPr"
             }},
        // CT_TblStylePr
        {"tblStylePr", {"pPr", "rPr", "tblPr", "trPr", "tcPr"}},
        // CT_FtnProps
        {"footnotePr", {"pos", "numFmt", "numStart", "numRestart"}},
        // CT_EdnProps
        {"endnotePr", {"pos", "numFmt", "numStart", "numRestart"}},
        // CT_SdtPr
        {"sdtPr", {
                 "rPr", "alias", "tag", "id", "lock", "placeholder", "temporary", "showingPlcHdr",
                 "dataBinding", "label", "tabIndex", "equation", "comboBox", "date", "docPartObj",
                 "docPartList", "dropDownList", "picture", "richText", "text", "citation", "group",
                 "bibliography"
             }},
        // CT_Styles
        {"styles", {"docDefaults", "latentStyles", "style"}},
        // CT_TblGrid
        {"tblGrid", {"gridCol", "tblGridChange"}},
        // element content: properties first
        {"p", {"pPr"}},
        // element content: properties first
        {"r", {"rPr"}},
        // element content: properties first
        {"tbl", {"tblPr", "tblGrid"}},
        // element content: properties first
        {"tr", {"tblPrEx", "trPr"}},
        // element content: properties first
        {"tc", {"tcPr"}},
        // element content: properties first
        {"sdt", {"sdtPr", "sdtEndPr", "sdtContent"}},
        // element content: properties first
        {"document", {"background", "body"}},
        // element content: properties first
        {"rPrDefault", {"rPr"}},
        // element content: properties first
        {"pPrDefault", {"pPr"}},
    };
    return table;
}

// A name → number lookup for a fixed set of short names: open addressing over a
// power-of-two table with a cheap hash. Every write into a property container asks it
// for the container and each of its children, so it is kept lighter than a
// std::unordered_map (which hashes with MurmurHash and divides by a prime).
class NameIndex {
public:
    NameIndex() = default;
    // Makes the table the smallest power of two, at least 8, that is no less than twice the number
    // of names. The 36 names of pPr need 72 slots and get 128; the 4 of numPr get 8. At least half
    // the slots thus stay empty, which the probing loops rely on to end, so no more than `names`
    // different names may be inserted.
    explicit NameIndex(size_t names) {
        size_t size = 8;
        while (size < names * 2) size *= 2;
        slots_.resize(size);
        // With a power-of-two size, size - 1 has all its low bits set, so `& mask_` gives the
        // remainder without a division: 128 slots give mask 127.
        mask_ = size - 1;
    }
    // Starts at the slot the hash picks and steps forward until it meets a free slot or the same
    // name; after the last slot the mask wraps the step round to slot 0. Needs an index made with
    // the sizing constructor, since a default one has no slots. Only the view is stored, so the
    // characters of `name` must outlive the index.
    void insert(std::string_view name, int value) {
        for (size_t i = hash(name) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            // A slot is free while its view has a null data pointer, as a default string_view has.
            // Inserted names come from string literals, whose data pointer is not null.
            if (!s.name.data()) {
                s = Slot{name, value};
                return;
            }
            if (s.name == name) return;  // the first position of a name counts
        }
    }
    // Follows the same path as insert, so a name is met before the first free slot if it is
    // present at all. Reaching a free slot proves it absent. This holds because names are never
    // removed: emptying a slot would cut off names placed beyond it.
    int find(std::string_view name) const {
        // A default index has no slot to probe, so each name counts as absent.
        if (slots_.empty()) return -1;
        for (size_t i = hash(name) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.name.data()) return -1;
            if (s.name == name) return s.value;
        }
    }

private:
    struct Slot {
        std::string_view name;
        int value = -1;
    };
    // Starting from the length, each byte is added after a multiplication by 31. For "b" that is 1
    // * 31 + 98 = 129; the final step gives 129 ^ 1 = 128, which under mask 127 is slot 0.
    // Different names may share a hash, so insert and find still compare the name itself.
    static size_t hash(std::string_view name) {
        size_t h = name.size();
        // The cast keeps bytes above 127 from being sign-extended where char is signed.
        for (const char c : name) h = h * 31 + static_cast<unsigned char>(c);
        // The mask keeps only low bits, so higher bits are folded into them to have a say in the
        // slot.
        return h ^ (h >> 7);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// The two members belong together: the number found in `containers` is an index into this same
// `orders` vector. It follows the iteration order of the unordered_map, so it means nothing
// outside this object.
struct Tables {
    NameIndex containers;              // container name → entry of `orders`
    std::vector<NameIndex> orders;     // child name → position, per container
};

// Each order as an index: child name → position.
const Tables& positions() {
    // Filled once, on first use, and constant from then on. Positions objects keep pointers to
    // elements of `orders`, so the vector must not grow or be replaced after this lambda returns.
    static const Tables tables = [] {
        Tables t;
        t.containers = NameIndex(orders().size());
        for (const auto& [parent, order] : orders()) {
            NameIndex index(order.size());
            for (size_t i = 0; i < order.size(); ++i) index.insert(order[i], static_cast<int>(i));
            // The current size is the place the index is about to take, so this must come before
            // the push_back.
            t.containers.insert(parent, static_cast<int>(t.orders.size()));
            t.orders.push_back(std::move(index));
        }
        return t;
    }();
    return tables;
}

}  // namespace

// Gives the list itself from the same table the indexes are built from, so an entry's place in the
// vector agrees with position(). The caller gets a pointer to shared static data and must not free
// it.
const std::vector<std::string_view>* child_order(std::string_view parent) {
    const auto& t = orders();
    auto it = t.find(parent);
    return it == t.end() ? nullptr : &it->second;
}

// Looks up the container and then the child on every call; a Positions object kept by the caller
// saves the first of the two. For example, "color" in "rPr" gives 22 and "sz" gives 27, so w:color
// stands before w:sz.
int position(std::string_view parent, std::string_view child) { return Positions(parent).position(child); }

// An unknown container leaves `index_` null, which ordered() reports. Otherwise it points into the
// static tables, so a Positions can be copied freely and has nothing to release.
Positions::Positions(std::string_view parent) {
    const Tables& t = positions();
    if (const int at = t.containers.find(parent); at >= 0) index_ = &t.orders[static_cast<size_t>(at)];
}

// The result -1 can mean an unordered container, an empty name or a child the list lacks;
// ordered() tells the first case from the others.
int Positions::position(std::string_view child) const {
    if (!index_ || child.empty()) return -1;
    // The header holds the pointer as void because NameIndex is local to this source file. The
    // cast back is valid as long as the constructor is the only place that sets it, always to a
    // NameIndex.
    return static_cast<const NameIndex*>(index_)->find(child);
}

}  // namespace docx::schema

// Child order of WordprocessingML property containers, read from the sequences of the
// WordprocessingML schema (wml.xsd, transitional). A run's and a paragraph mark's w:rPr
// share one list (the paragraph mark's, which adds the revision marks in front).
// Members of another namespace carry their prefix ("m:mathPr" in w:settings).
#include "docx/schema.h"

#include <unordered_map>

namespace docx::schema {

namespace {

using Order = std::vector<std::string_view>;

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

// Each order as a hashed index: child name → position.
const std::unordered_map<std::string_view, std::unordered_map<std::string_view, int>>& positions() {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::unordered_map<std::string_view, int>> t;
        for (const auto& [parent, order] : orders()) {
            auto& index = t[parent];
            for (size_t i = 0; i < order.size(); ++i) index.emplace(order[i], static_cast<int>(i));
        }
        return t;
    }();
    return table;
}

}  // namespace

const std::vector<std::string_view>* child_order(std::string_view parent) {
    const auto& t = orders();
    auto it = t.find(parent);
    return it == t.end() ? nullptr : &it->second;
}

int position(std::string_view parent, std::string_view child) { return Positions(parent).position(child); }

using Index = std::unordered_map<std::string_view, int>;

Positions::Positions(std::string_view parent) {
    const auto& t = positions();
    if (auto it = t.find(parent); it != t.end()) index_ = &it->second;
}

int Positions::position(std::string_view child) const {
    if (!index_ || child.empty()) return -1;
    const Index& index = *static_cast<const Index*>(index_);
    auto at = index.find(child);
    return at == index.end() ? -1 : at->second;
}

}  // namespace docx::schema

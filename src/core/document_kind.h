// What kind of document a file is: a thesis (cover, abstract, contents, chapters), a
// report (headings without a thesis's front matter), an official document (公文:
// letterhead, issue number, title "关于…的通知", addressee, signature and date,
// imprint), or anything else. The index decides it; a run may force it.
#pragma once

#include <QString>
#include <optional>

namespace core {

enum class DocumentKind { THESIS, REPORT, OFFICIAL, OTHER };

// The name a user reads: "论文", "报告", "公文", "其他".
QString kind_label(DocumentKind kind);
// The name presets, the command line and --json use: "thesis", "report", "official", "other".
QString kind_key(DocumentKind kind);
// The kind a key names ("thesis", "report", "official", "other"); nothing for any other text.
std::optional<DocumentKind> kind_from_key(const QString& key);

}  // namespace core

// Generated documents and the floor against which the pipeline is measured.
#pragma once

#include <QByteArray>
#include <QString>

namespace bench {

// A thesis-like .docx with about `paragraphs` body paragraphs: chapters and
// sections with numbered headings, body text, figure and table captions, tables,
// blank paragraphs, page breaks, a picture part and a footer.
QByteArray generate_thesis(int paragraphs);

// The floor: inflate every ZIP entry, parse the main part with libxml2, serialize
// it, and write a new ZIP that copies every other entry without re-encoding it.
// Returns the size of the written package.
qint64 floor_roundtrip(const QString& in, const QString& out);

}  // namespace bench

// The text pdftotext finds in a PDF file, for the tests that print.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace segmora::test {

// The text of pdf, laid out as on its pages (SEGMORA_PDFTOTEXT is the
// pdftotext the build found).
inline QString PdfText(const QString &pdf) {
    QProcess text;
    text.start(QStringLiteral(SEGMORA_PDFTOTEXT),
               {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace segmora::test

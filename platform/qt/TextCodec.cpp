// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/TextCodec.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace kronalo {

namespace {

// Opening an ICU converter costs more than a short decode, so each thread keeps
// its decoders. Stateless: one call never leaks a half character into the next.
QStringDecoder& utf8Decoder()
{
    thread_local QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder;
}

QStringDecoder& legacyDecoder()
{
    // CP932 is the Windows superset (NEC and IBM extensions) of Shift-JIS.
    thread_local QStringDecoder decoder = [] {
        for (const char* name : {"windows-31j", "CP932", "Shift_JIS"}) {
            QStringDecoder candidate(name, QStringDecoder::Flag::Stateless);
            if (candidate.isValid())
                return candidate;
        }
        return QStringDecoder(QStringDecoder::Latin1, QStringDecoder::Flag::Stateless);
    }();
    return decoder;
}

} // namespace

QString decodeText(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder& utf8 = utf8Decoder();
    utf8.resetState();
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    QStringDecoder& legacy = legacyDecoder();
    legacy.resetState();
    return legacy.decode(view);
}

std::string encodeText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

} // namespace kronalo

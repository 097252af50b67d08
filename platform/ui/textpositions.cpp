#include "platform/ui/textpositions.h"

#include <QStringDecoder>

#include <algorithm>

namespace qb {

namespace {
// UTF-16 units of the UTF-8 sequence that begins with lead; characters beyond
// the BMP take two.
int UnitsOfLead(unsigned char lead) {
    if ((lead & 0xC0) == 0x80) return 0;  // continuation byte
    return lead >= 0xF0 ? 2 : 1;
}
}  // namespace

int WidgetPosition(std::string_view utf8, std::size_t bytePos) {
    bytePos = std::min(bytePos, utf8.size());
    int units = 0;
    for (std::size_t i = 0; i < bytePos; ++i) units += UnitsOfLead(static_cast<unsigned char>(utf8[i]));
    return units;
}

std::size_t ByteOffset(std::string_view utf8, int position) {
    int units = 0;
    std::size_t i = 0;
    while (i < utf8.size() && units < position) {
        units += UnitsOfLead(static_cast<unsigned char>(utf8[i]));
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

QString FromBytes(std::string_view utf8) {
    // QString::fromUtf8 drops a byte-order mark at the start: a text that
    // begins with one (a file, or a piece of one) must keep it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string ToBytes(const QString& text) {
    QByteArray b = text.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace qb

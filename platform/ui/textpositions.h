#pragma once
// Byte offsets in UTF-8 text and the positions of a Qt text widget (UTF-16
// units). They are the same while the text is ASCII, which is all the loader
// produces; text typed by the user may hold other characters.

#include <QString>

#include <string_view>

namespace qb {

// Position in the QString made from utf8 of the byte offset bytePos.
int WidgetPosition(std::string_view utf8, std::size_t bytePos);
// Byte offset in utf8 of the widget position (UTF-16 units) position.
std::size_t ByteOffset(std::string_view utf8, int position);
// QString of a piece of UTF-8 bytes.
QString FromBytes(std::string_view utf8);
// The UTF-8 bytes of a widget's text.
std::string ToBytes(const QString& text);

}  // namespace qb

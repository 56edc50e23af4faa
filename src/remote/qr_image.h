#pragma once

#include <QImage>
#include <QString>

namespace qv {

// The QR code of a text (libqrencode, error correction M), black on white
// with the four-module quiet zone, each module `module_px` pixels square.
// A null image when the text cannot be encoded.
QImage qr_code_image(const QString& text, int module_px = 6);

} // namespace qv

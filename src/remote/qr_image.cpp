/*
 * Encodes a text with libqrencode and paints its dark modules as squares on a white image.
 */
#include "remote/qr_image.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>

namespace qv {

QImage qr_code_image(const QString& text, int module_px) {
    const QByteArray utf8 = text.toUtf8();
    // The pointer frees the code on each return. Version 0 lets the library pick the smallest size
    // that fits.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || code->width <= 0 || module_px <= 0) {
        return QImage();
    }
    constexpr int QUIET = 4;
    // The quiet zone counts on both sides: 21 modules become 29, or 174 px at 6 px each.
    const int modules = code->width + 2 * QUIET;
    QImage image(modules * module_px, modules * module_px, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each byte is the module's colour.
            if (code->data[y * code->width + x] & 1) {
                p.drawRect((x + QUIET) * module_px, (y + QUIET) * module_px, module_px, module_px);
            }
        }
    }
    return image;
}

} // namespace qv

/*
 * Compresses bytes into a gzip stream in memory, and packs named byte arrays into a zip archive on
 * disk. The two functions share no state and neither calls the other. Both release the library's
 * handle before they throw, and report the library's failures by exception.
 */
#include "diagnostics/usage_log_writer.h"

#include <zip.h>
#include <zlib.h>

#include <stdexcept>

namespace qv {

QByteArray gzip_compress(const QByteArray& data) {
    z_stream stream{};
    // 15 window bits + 16 selects the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("gzip: cannot initialise the compressor");
    }
    QByteArray out;
    // deflateBound gives the worst-case size for compressing the whole input in one call, so the
    // single deflate with Z_FINISH has room to end. Incompressible input grows, so data.size()
    // alone would not do.
    out.resize(int(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("gzip: compression failed");
    }
    out.resize(int(written));
    return out;
}

void write_zip_file(const QString& path,
                    const std::vector<std::pair<QString, QByteArray>>& members) {
    int error_code = 0;
    const QByteArray native_path = path.toLocal8Bit();
    zip_t* archive = zip_open(native_path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("zip: cannot create " + native_path.toStdString() + ": " + text);
    }
    // The message is copied first because zip_discard frees the archive that owns it. A call to
    // this lambda throws, so the code after it does not run.
    auto fail = [archive](const std::string& what) {
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("zip: " + what + ": " + text);
    };
    for (const auto& [name, bytes] : members) {
        // libzip reads the buffer at zip_close, so the QByteArrays must live until then.
        zip_source_t* source =
            zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source) {
            fail("cannot add " + name.toStdString());
        }
        const zip_int64_t index =
            zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes ownership of the source only when it succeeds, so a failed add leaves
        // it to be freed here.
        if (index < 0) {
            zip_source_free(source);
            fail("cannot add " + name.toStdString());
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) < 0) {
            fail("cannot compress " + name.toStdString());
        }
    }
    // A failed zip_close leaves the archive open, so fail can still read its error and discard it.
    if (zip_close(archive) < 0) {
        fail("cannot write " + native_path.toStdString());
    }
}

} // namespace qv

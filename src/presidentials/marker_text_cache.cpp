/*
 * Spares repeated reads of a document and repeated diffs of two texts. An edit only raises a flag;
 * the next text() call reads the document and takes a new generation number. map() compares those
 * numbers, never the texts, to decide whether its stored diff still holds, so callers must pass
 * each text with the generation it was read under.
 */
#include "presidentials/marker_text_cache.h"

#include "app/log.h"

#include <atomic>
#include <new>

namespace qv {

namespace {
std::atomic<quint64> next_generation{1};
}

DocumentTextCache::~DocumentTextCache() {
    QObject::disconnect(connection_);
}

void DocumentTextCache::watch(QTextDocument* doc) {
    QObject::disconnect(connection_);
    doc_ = doc;
    *dirty_ = true;
    if (doc) {
        // The slot holds a weak reference, so it keeps no flag alive and writes nothing once the
        // cache is gone.
        std::weak_ptr<bool> flag = dirty_;
        connection_ = QObject::connect(doc, &QTextDocument::contentsChanged, [flag] {
            if (auto f = flag.lock()) {
                *f = true;
            }
        });
    }
}

const QString& DocumentTextCache::text(QTextDocument* doc) {
    if (doc != doc_.data() || !doc_) {
        watch(doc);
    }
    if (*dirty_) {
        text_ = doc ? doc->toPlainText() : QString();
        generation_ = next_generation.fetch_add(1);
        *dirty_ = false;
    }
    return text_;
}

int PositionMapCache::map(const QString& from, quint64 from_generation, const QString& to,
                          quint64 to_generation, int pos) {
    if (!valid_ || from_generation != from_generation_ || to_generation != to_generation_) {
        from_generation_ = from_generation;
        to_generation_ = to_generation;
        valid_ = true;
        failed_ = false;
        equal_ = from == to;
        script_ = EditScript();
        if (!equal_) {
            try {
                DiffOptions options;
                options.line_mode = false;
                options.semantic_cleanup = true;
                options.timeout_seconds = 0.5;
                script_ = diff_texts(from, to, options);
            } catch (const std::bad_alloc&) {
                log(QStringLiteral("[PREZ] Text mapping failed: out of memory"));
                // A failure is remembered like a result: the same pair of generations gives -1
                // again without another diff.
                failed_ = true;
            }
        }
    }
    if (equal_) {
        return pos;
    }
    return failed_ ? -1 : script_.map_position(pos);
}

} // namespace qv

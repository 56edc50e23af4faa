#pragma once

#include "text/text_differ.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTextDocument>

#include <memory>

namespace qv {

// The plain text of a document, read again only after the document changed.
// The scroll tick asks for both texts a hundred times a second; reading a
// long script's text each time would cost more than the whole tick may.
class DocumentTextCache {
public:
    DocumentTextCache() = default;
    ~DocumentTextCache();
    DocumentTextCache(const DocumentTextCache&) = delete;
    DocumentTextCache& operator=(const DocumentTextCache&) = delete;

    const QString& text(QTextDocument* doc);
    // Unique across all caches: a new number each time a text is read.
    quint64 generation() const { return generation_; }

private:
    void watch(QTextDocument* doc);

    QPointer<QTextDocument> doc_;
    QMetaObject::Connection connection_;
    std::shared_ptr<bool> dirty_ = std::make_shared<bool>(true);
    QString text_;
    quint64 generation_ = 0;
};

// Maps positions from one text to another, diffing only when either text
// is new (texts are known by their cache generations).
class PositionMapCache {
public:
    // -1 when the differ could not run.
    int map(const QString& from, quint64 from_generation, const QString& to, quint64 to_generation,
            int pos);
    void clear() { valid_ = false; }

private:
    bool valid_ = false;
    quint64 from_generation_ = 0;
    quint64 to_generation_ = 0;
    bool equal_ = false;
    bool failed_ = false;
    EditScript script_;
};

} // namespace qv

#include "editor/custom_text_edit.h"

#include "app/log.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTimer>

namespace qv {

CustomTextEdit::CustomTextEdit(QWidget* parent) : MomentumScrollTextEdit(parent) {
    setObjectName(QStringLiteral("html_edit"));
    flash_timer = new QTimer(this);
    flash_timer->setInterval(500);
    connect(flash_timer, &QTimer::timeout, this, &CustomTextEdit::toggle_flash);
}

std::optional<std::pair<int, int>> CustomTextEdit::_selection_bounds() const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        return std::nullopt;
    }
    return std::make_pair(std::min(c.selectionStart(), c.selectionEnd()),
                          std::max(c.selectionStart(), c.selectionEnd()));
}

QList<QTextEdit::ExtraSelection> CustomTextEdit::shade_selections(int start, int end) const {
    QList<QTextEdit::ExtraSelection> selections;
    QTextDocument* doc = document();
    const int last = doc->characterCount() - 1;
    if (end <= start || start > last) {
        return selections;
    }
    QTextCharFormat shade;
    shade.setBackground(QColor(100, 100, 100, 75));
    // Words never span blocks: begin at the block holding `start`.
    QTextCursor cursor(doc);
    cursor.setPosition(doc->findBlock(std::max(0, start)).position());
    int guard = doc->characterCount() + 1;
    while (guard-- > 0) {
        QTextCursor word = cursor;
        word.select(QTextCursor::WordUnderCursor);
        const int ws = word.selectionStart();
        const int we = word.selectionEnd();
        if (ws >= end) {
            break;
        }
        if (we > ws && ws < end && we > start) {
            QTextEdit::ExtraSelection sel;
            sel.cursor = word;
            sel.format = shade;
            selections << sel;
        }
        const int before = cursor.position();
        if (!cursor.movePosition(QTextCursor::NextWord) || cursor.position() == before) {
            break;
        }
    }
    return selections;
}

void CustomTextEdit::update_shading() {
    PromptWindow* pw = main_window_ ? main_window_->prompt_window : nullptr;
    const bool wanted = main_window_ && main_window_->indicate_prompt_flag && pw && pw->isVisible();
    if (!wanted) {
        if (main_window_) {
            main_window_->_set_extraselections_with_live_color_preview(this, {});
        } else {
            setExtraSelections({});
        }
        if (flash_timer->isActive()) {
            flash_timer->stop();
        }
        flashing = false;
        return;
    }
    if (!flash_timer->isActive()) {
        flash_timer->start();
        flashing = true;
    }
    const auto range = pw->get_visible_range();
    main_window_->_set_extraselections_with_live_color_preview(
        this, flash_visible ? shade_selections(range.first, range.second)
                            : QList<QTextEdit::ExtraSelection>());
}

void CustomTextEdit::toggle_flash() {
    flash_visible = !flash_visible;
    update_shading();
}

void CustomTextEdit::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_X:
            log(QStringLiteral("Ctrl+X pressed in edit window"));
            cut();
            return;
        case Qt::Key_C:
            log(QStringLiteral("Ctrl+C pressed in edit window"));
            copy();
            return;
        case Qt::Key_V:
            log(QStringLiteral("Ctrl+V pressed in edit window"));
            if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
                insertFromMimeData(data);
            }
            return;
        default:
            break;
        }
    }
    MomentumScrollTextEdit::keyPressEvent(event);
}

void CustomTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    log(QStringLiteral("Context menu opened in edit window"));
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        const QString text = action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        if (text == QLatin1String("Cut")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, &QTextEdit::cut);
            log(QStringLiteral("Context menu 'Cut' action redirected"));
        } else if (text == QLatin1String("Copy")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, &QTextEdit::copy);
            log(QStringLiteral("Context menu 'Copy' action redirected"));
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void CustomTextEdit::focusInEvent(QFocusEvent* event) {
    MomentumScrollTextEdit::focusInEvent(event);
    log(QStringLiteral("Edit window gained focus"));
}

void CustomTextEdit::focusOutEvent(QFocusEvent* event) {
    MomentumScrollTextEdit::focusOutEvent(event);
    log(QStringLiteral("Edit window lost focus"));
}

} // namespace qv

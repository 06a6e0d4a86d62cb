/*
 * Gives followed editors a plain accessible object while no assistive technology is active, and
 * leaves them to QScintilla's own once one is. Following an editor adds it to a shared list, which
 * the accessibility factory reads to decide whether it answers. When activity changes, an observer
 * walks the same list, drops objects of the wrong kind and then calls each living editor's
 * callback. Inserted text is announced only while something listens.
 */
#include "AssistiveTechnology.h"

#include "ScintillaCalls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

struct Follower
{
    QPointer<QsciScintillaBase> editor;
    std::function<void(bool)> changed;
};

QList<Follower> &followers()
{
    static QList<Follower> list;
    return list;
}

bool isFollowed(const QObject *object)
{
    return std::any_of(followers().cbegin(), followers().cend(),
                       [object](const Follower &follower) {
                           return static_cast<const QObject *>(follower.editor.data()) == object;
                       });
}

// Asked first, for the editor's own class, before QScintilla's factory is
// asked for QsciScintillaBase further up.
QAccessibleInterface *plainWhileNoneListens(const QString &className, QObject *object)
{
    // A null result passes the query on to the other factories and to the classes further up.
    if (QAccessible::isActive() || !isFollowed(object)
        || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
}

void activeChanged(bool active)
{
    // A copy, so that a callback may add or remove followers without upsetting the loop.
    const QList<Follower> now = followers();
    for (const Follower &follower : now) {
        if (!follower.editor)
            continue;
        // QScintilla's object speaks the text, the plain one does not: the
        // one of the other state goes, and the next query makes the right one.
        QAccessibleInterface *current = QAccessible::queryAccessibleInterface(follower.editor);
        // On activation, for example, a plain object has no text interface: false differs from
        // true, so it is deleted.
        if (current && (current->textInterface() != nullptr) != active)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
        follower.changed(active);
    }
}

struct ActivationWatch : QAccessible::ActivationObserver
{
    void accessibilityActiveChanged(bool active) override { activeChanged(active); }
};

} // namespace

bool AssistiveTechnology::listens()
{
    return QAccessible::isActive();
}

void AssistiveTechnology::follow(QsciScintillaBase &editor, std::function<void(bool)> changed)
{
    // The initializer runs once, however many editors are followed; the observer is static too
    // because Qt keeps a pointer to it.
    static const bool installed = [] {
        QAccessible::installFactory(plainWhileNoneListens);
        static ActivationWatch watch;
        QAccessible::installActivationObserver(&watch);
        return true;
    }();
    Q_UNUSED(installed);
    followers().append({ &editor, std::move(changed) });
    // By the time destroyed is emitted the QPointer is already null, so the null test finds the
    // entry; the captured address is only compared, never dereferenced.
    QObject::connect(&editor, &QObject::destroyed, [object = &editor] {
        followers().removeIf([object](const Follower &follower) {
            return !follower.editor || follower.editor.data() == object;
        });
    });
}

void AssistiveTechnology::tellInserted(QsciScintillaBase &editor, long position,
                                       QByteArrayView utf8)
{
    if (!listens() || utf8.isEmpty())
        return;
    // Turns the byte position into a character offset: after "あb", four bytes in UTF-8, position 4
    // becomes 2.
    QAccessibleTextInsertEvent event(
        &editor, int(ScintillaCalls(editor).countCharacters(0, position)), QString::fromUtf8(utf8));
    QAccessible::updateAccessibility(&event);
}

#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>

// Runs a function when a widget is first painted, before its paint.
class AtFirstPaint : public QObject
{
public:
    AtFirstPaint(QWidget *widget, std::function<void()> then)
        : QObject(widget)
        , m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then)
            std::exchange(m_then, nullptr)();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_then;
};

#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers, in order, the modal windows that a command opens, one step for
// each new one, as a person at the keyboard would. Records the class of
// every window it met, so a test sees which dialogs came up. The newest
// one made is the one that answers.
class ModalAnswers : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalAnswers(QList<Step> steps)
        : m_steps(std::move(steps))
        , m_previous(active())
    {
        active() = this;
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::answer);
        m_timer.start(10);
    }
    ~ModalAnswers() override { active() = m_previous; }

    // The modal windows met, by class name.
    QStringList seen;
    bool done() const { return m_steps.isEmpty(); }

private:
    static ModalAnswers *&active()
    {
        static ModalAnswers *current = nullptr;
        return current;
    }

    void answer()
    {
        if (active() != this)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal == m_last) {
            // A step that did not close its window would leave the test
            // waiting for ever: close it, so the test goes on and fails.
            if (m_stuck.hasExpired())
                modal->close();
            return;
        }
        m_last = modal;
        m_stuck = QDeadlineTimer(10000);
        seen << QString::fromLatin1(modal->metaObject()->className());
        if (m_steps.isEmpty()) {
            // Nothing more was expected: close it so the test goes on and fails.
            modal->close();
            return;
        }
        m_steps.takeFirst()(modal);
    }

    QList<Step> m_steps;
    ModalAnswers *m_previous;
    QPointer<QWidget> m_last;
    QDeadlineTimer m_stuck;
    QTimer m_timer;
};

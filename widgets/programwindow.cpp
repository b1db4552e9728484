#include "programwindow.h"

#include "aboutbox.h"
#include "settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace telvora::widgets {

ProgramWindow::ProgramWindow(QWidget* form, QWidget* parent) : QMainWindow(parent), m_form(form)
{
    setObjectName(QStringLiteral("ProgramWindow"));
    setCentralWidget(m_form);
    setWindowTitle(m_form->windowTitle());
    connect(m_form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);

    m_portMenu = menuBar()->addMenu(QStringLiteral("&Port"));
    m_portMenu->setObjectName(QStringLiteral("portMenu"));
    m_reconnect = m_portMenu->addAction(QStringLiteral("&Reconnect automatically"));
    m_reconnect->setObjectName(QStringLiteral("reconnectAction"));
    m_reconnect->setCheckable(true);
    m_reconnect->setChecked(true);
    m_portMenu->addSeparator();
    m_quit = m_portMenu->addAction(QStringLiteral("&Quit"));
    m_quit->setObjectName(QStringLiteral("quitAction"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, this, &QWidget::close);
    addHelpMenu(*this);

    // The form keeps its fixed size; the shell grows by whatever bars it gets.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void ProgramWindow::bindReconnectSetting(ProgramSettings& settings, const std::function<void(bool)>& apply)
{
    m_reconnect->setChecked(settings.autoReconnect());
    apply(m_reconnect->isChecked());
    connect(m_reconnect, &QAction::toggled, this, [&settings, apply](bool on) {
        apply(on);
        settings.setAutoReconnect(on);
    });
}

QMenu* ProgramWindow::addMenu(const QString& title)
{
    return addMenuBeforeHelp(*this, title);
}

void ProgramWindow::closeEvent(QCloseEvent* event)
{
    // The form ends every wait on its close; without that a running handler keeps the program.
    m_form->close();
    QMainWindow::closeEvent(event);
}

void ProgramWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_centred && screen()) {
        m_centred = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace telvora::widgets

/*
 * Gives window tests a shown, active TMainForm that collects its message texts in a list, and
 * reaches its child widgets by object name. makeWindow has to run first, since widget and click go
 * through m_form, which is null until then.
 */
#pragma once

#include "setup/mainform.h"
#include "tests/support/fakeserialport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace telvora::setup::testing {

/// The real window, shown and active, on a port the test provides.
class WindowTest : public ::testing::Test {
protected:
    void makeWindow(std::unique_ptr<SerialPort> port)
    {
        m_form = std::make_unique<TMainForm>(std::move(port));
        m_form->setMessageBox([this](SetupModel::Message, const QString& text) { m_messages << text; });
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }

    template <typename W = QWidget>
    W* widget(const QString& name)
    {
        W* w = m_form->findChild<W*>(name);
        // An unknown name fails the test but does not stop it: the null pointer is still returned
        // to the caller.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void click(const QString& name) { QTest::mouseClick(widget(name), Qt::LeftButton); }

    std::unique_ptr<TMainForm> m_form;
    QStringList m_messages;
};

} // namespace telvora::setup::testing

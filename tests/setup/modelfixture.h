#pragma once

#include "setup/setupmodel.h"
#include "tests/setup/testmodule.h"
#include "tests/support/fakeserialport.h"
#include "tests/support/moduleresponder.h"

#include <gtest/gtest.h>

#include <memory>

namespace telvora::setup::testing {

constexpr int kShortWaitMs = 40;

/// A model on the fake port, created as the window creates it; messages are recorded.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module.setConfiguration(testConfiguration());
        auto port = std::make_unique<telvora::testing::FakeSerialPort>();
        m_port = port.get();
        m_model = std::make_unique<SetupModel>(std::move(port));
        m_model->setWaitInterval(kShortWaitMs);
        m_model->setMessageBox(
            [this](SetupModel::Message kind, const QString& text) { m_messages.push_back({kind, text}); });
        m_model->setPortDiscovery([](QStringList& list) { list = {QStringLiteral("sim0")}; });
        m_model->FormCreate();
    }

    /// Selects the port and opens it against the module.
    void connectModule()
    {
        m_port->setResponder([this](const QByteArray& frame) { return m_responder(frame); });
        m_model->ComboPortDropDown();
        m_model->ComboPortChange(0);
        m_model->OpenPortClick();
        ASSERT_EQ(m_model->StatusConnect().text(), QStringLiteral("Connect OK"));
        m_port->clearWrites();
    }

    Control& box(Group g, int port) { return m_model->box(family(g, port)); }
    Control& bit(Group g, int port, int b) { return m_model->bitButton(family(g, port), b); }
    /// The eight captions of a port, bit 7 first as the row shows them.
    QStringList captions(Group g, int port)
    {
        QStringList out;
        for (int b = kBitCount - 1; b >= 0; --b)
            out << bit(g, port, b).text();
        return out;
    }
    /// Frames written since the last clear, without CR LF.
    QStringList sent()
    {
        QStringList out;
        for (const QString& frame : m_port->frames())
            out << frame.chopped(2);
        return out;
    }

    struct Shown {
        SetupModel::Message kind;
        QString text;
    };

    telvora::testing::FakeSerialPort* m_port = nullptr;
    std::unique_ptr<SetupModel> m_model;
    sim::Module m_module{sim::Mode::Setup};
    telvora::testing::ModuleResponder m_responder{m_module};
    std::vector<Shown> m_messages;
};

} // namespace telvora::setup::testing

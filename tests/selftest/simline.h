#pragma once

#include "sim/bus.h"
#include "sim/module.h"
#include "sim/ptyserver.h"

#include <QList>

#include <memory>
#include <vector>

namespace telvora::testing {

/// Simulated modules on one pseudo-terminal, served in this process, built from --module values.
class SimLine {
public:
    /// `options` are --module values ("05@19200"); `setupModule` (-1: none) is the index of the
    /// one in setup mode.
    explicit SimLine(const QStringList& options, int setupModule = -1)
    {
        QList<sim::Module*> list;
        for (int i = 0; i < options.size(); ++i) {
            auto m = std::make_unique<sim::Module>();
            m->setConfiguration(sim::parseModuleOption(options[i], nullptr).value_or(sim::Configuration{}));
            m->setMode(i == setupModule ? sim::Mode::Setup : sim::Mode::Run);
            list << m.get();
            m_modules.push_back(std::move(m));
        }
        m_server = std::make_unique<sim::PtyServer>(list);
    }

    /// Two run-mode modules at rates other than 9600 and one in setup mode. A run-mode module
    /// at 9600 would hide behind the setup-mode one, which answers every 9600 frame.
    static std::unique_ptr<SimLine> threeModules()
    {
        return std::make_unique<SimLine>(QStringList{"05@19200", "17@38400", "09"}, 2);
    }

    bool start(QString* error) { return m_server->start(error); }
    sim::PtyServer& server() { return *m_server; }
    QString path() const { return m_server->slavePath(); }

private:
    std::vector<std::unique_ptr<sim::Module>> m_modules;
    std::unique_ptr<sim::PtyServer> m_server;
};

} // namespace telvora::testing

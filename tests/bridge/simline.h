#pragma once

#include "sim/module.h"
#include "tests/support/fakeserialport.h"

#include <QStringList>

#include <memory>

namespace telvora::bridge::testing {

/// Modules 05 at 9600 bit/s and 06 at 19200 on a fake line: a module answers a frame at its
/// own rate unless it is `silent`.
struct TwoModuleLine {
    sim::Module modules[2];
    QStringList silent;
    telvora::testing::FakeSerialPort* fake = nullptr;

    std::unique_ptr<SerialPort> makePort()
    {
        auto port = std::make_unique<telvora::testing::FakeSerialPort>();
        fake = port.get();
        sim::Configuration config;
        config.idCode = 0x05;
        modules[0].setConfiguration(config);
        config.idCode = 0x06;
        config.baudIndex = 4; // 19200
        modules[1].setConfiguration(config);
        fake->setResponder([this](const QByteArray& frame) -> QByteArray {
            for (sim::Module& m : modules) {
                if (m.isAddressedBy(frame) && m.listeningRate() == fake->baudRate() &&
                    !silent.contains(m.address()))
                    return m.handleFrame(frame);
            }
            return {};
        });
        return port;
    }
};

} // namespace telvora::bridge::testing

#pragma once

#include "sim/module.h"

namespace telvora::selftest::testing {

/// Sets up the module the monitor tests talk to, at address 01. Directions: P0 81 (lines 1
/// and 8 inputs), P1 outputs, P2 F0 (lines 17-20 outputs), P4 and P5 inputs. Outputs as
/// powered on: lines 13-16 low, the rest high. Inputs low: line 1, lines 21-24 and all of P4.
inline void prepareModule(sim::Module& module)
{
    sim::Configuration config;
    config.idCode = 0x01;
    config.direction = {0x81, 0x00, 0xF0, 0xFF, 0xFF};
    config.powerOnDefault = {0xFF, 0x0F, 0xFF, 0xFF, 0xFF};
    module.setConfiguration(config);
    module.powerOn();
    const quint8 inputs[] = {0xFE, 0xFF, 0x0F, 0x00, 0xFF};
    for (int port = 0; port < module::kPortCount; ++port)
        module.setInputPort(port, inputs[port]);
}

/// The module at another address, as a stored ID code sets it.
inline void moveModule(sim::Module& module, quint8 idCode)
{
    sim::Configuration config = module.configuration();
    config.idCode = idCode;
    module.setConfiguration(config);
}

} // namespace telvora::selftest::testing

#pragma once

#include "sim/module.h"

namespace telvora::setup::testing {

/// The stored set-up of the module the model and window tests talk to in setup mode. Every
/// byte a test looks at differs from the factory set-up: ID 1A (no monitor address),
/// 9600 bit/s, directions 3C 00 F0 FF FF, power-on defaults FF 0F FF 81 FF.
inline sim::Configuration testConfiguration()
{
    sim::Configuration config;
    config.idCode = 0x1A;
    config.baudIndex = 3;
    config.direction = {0x3C, 0x00, 0xF0, 0xFF, 0xFF};
    config.powerOnDefault = {0xFF, 0x0F, 0xFF, 0x81, 0xFF};
    return config;
}

/// A configuration file's set-up that differs from the test module and the factory set-up in
/// every register.
inline sim::Configuration fileConfiguration()
{
    sim::Configuration c;
    c.idCode = 0x07;
    c.baudIndex = 6;
    c.direction = {0x0F, 0xA0, 0x01, 0x80, 0x3C};
    c.powerOnDefault = {0x55, 0xA5, 0x00, 0x7E, 0xC3};
    return c;
}

} // namespace telvora::setup::testing

#!/usr/bin/env bash
# Writes the seed corpus of both fuzz targets into tests/fuzz/corpus/ (checked in).
# Each seed: one header byte (see chunks.h), the chunk lengths, then the received bytes.
#   header 0x00: ID 01, one receive event     0x1F: ID 32, one receive event
#   0x20 + 0x00: ID 01, one byte per event    0x60 + 3 lengths: ID 01, chunks of those sizes
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)/corpus
rm -rf "$dir"
mkdir -p "$dir"

# seed NAME HEADER-BYTES (printf escapes) STREAM (printf escapes)
seed() {
    printf "$2$3" >"$dir/$1"
}

bios="TELVORA RIO40 V1.00"
one='\x00'
bytewise='\x20\x00'
split3='\x60\x01\x05\x00' # 2, 6, 1 bytes

# The monitor (operation width 1, address 01 unless the header says 32).
seed monitor-bios           "$one" "*01:E0,00=$bios\r\n"
seed monitor-status-ready   "$one" '*01:E1,00=00\r\n'
seed monitor-status-error   "$one" '*01:E1,00=01\r\n'
seed monitor-inputs-all     "$one" '*01:E2,99=FF00F0FFFF\r\n'
seed monitor-input-line     "$one" '*01:E2,05=00\r\n'
seed monitor-input-port     "$one" '*01:E2,43=A5\r\n'
seed monitor-outputs-all    "$one" '*01:E3,99=00FF0F0000\r\n'
seed monitor-output-line    "$one" '*01:E4,07=01\r\n'
seed monitor-output-port    "$one" '*01:E4,41=5A\r\n'
seed monitor-directions     "$one" '*01:E5,00=00\r\n*01:E6,00=00\r\n*01:E7,00=F0\r\n*01:E8,00=FF\r\n*01:E9,00=FF\r\n'
seed monitor-open-sequence  "$split3" "*01:E0,00=$bios\r\n*01:E1,00=00\r\n*01:E5,00=00\r\n*01:E6,00=00\r\n*01:E7,00=F0\r\n*01:E8,00=FF\r\n*01:E9,00=FF\r\n*01:E3,99=FFFFFFFFFF\r\n*01:E2,99=FFFF0FFFFF\r\n"
seed monitor-bytewise       "$bytewise" '*01:E2,99=FE7F5AA5C3\r\n'
seed monitor-address-32     '\x1F' '*32:E1,00=00\r\n'
# Broken monitor replies.
seed monitor-wrong-address  "$one" '*02:E1,00=00\r\n'
seed monitor-no-cr          "$one" '*01:E1,00=00'
seed monitor-stray-cr       "$one" '*01:E1,00=00\r\n\r\r'
seed monitor-noise          "$one" 'x\x01*01:E2,9\t9=FF\x00FF00FF00\r\n\x7f\xff'
seed monitor-restart        "$one" '*01:E1*01:E2,99=0000000000\r\n'
seed monitor-bad-operation  "$one" '*01:EX,00=00\r\n*01:E+,00=00\r\n'
seed monitor-signed-line    "$one" '*01:E4,-1=01\r\n*01:E3,+7=00\r\n'
seed monitor-short-levels   "$one" '*01:E2,99=FF\r\n'
seed monitor-bad-levels     "$one" '*01:E2,05=0x\r\n*01:E2,4x=00\r\n'
seed monitor-high-bytes     "$one" '*01:E0,00=\xb0\xe9LVORA RIO40 V1.\xff\r\n'
seed monitor-long-digits    "$one" '*01:E2,99=99999999999999999999\r\n'

# The setup tool (operation width 2, target "??").
seed setup-bios             "$one" "*??:E00,00=$bios\r\n"
seed setup-status           "$one" '*??:E01,00=00\r\n'
seed setup-id               "$one" '*??:E02,00=1a\r\n'
seed setup-baud             "$one" '*??:E03,00=03\r\n'
seed setup-read-config      "$split3" "*??:E00,00=$bios\r\n*??:E01,00=00\r\n*??:E02,00=01\r\n*??:E03,00=03\r\n*??:E04,00=00\r\n*??:E05,00=00\r\n*??:E06,00=F0\r\n*??:E07,00=FF\r\n*??:E08,00=FF\r\n*??:E09,00=FF\r\n*??:E10,00=FF\r\n*??:E11,00=FF\r\n*??:E12,00=FF\r\n*??:E13,00=FF\r\n"
seed setup-bytewise         "$bytewise" '*??:E06,00=a5\r\n'
# Broken setup replies.
seed setup-bad-register     "$one" '*??:E14,00=00\r\n*??:EAB,00=00\r\n'
seed setup-bad-baud         "$one" '*??:E03,00=0X\r\n*??:E03,00=09\r\n'
seed setup-bios-parameter   "$one" "*??:E00,01=$bios\r\n"
seed setup-bios-operation   "$one" "*??:E0+,00=$bios\r\n"
seed setup-wrong-length     "$one" '*??:E01,00=000\r\n*??:E01,00=0\r\n'
seed setup-bad-box          "$one" '*??:E04,00=G1\r\n*??:E09,00=\xe9\xe9\r\n'
seed setup-bad-id           "$one" '*??:E02,00=\x7f1\r\n'

# Around the assembler's bound (1024 characters from the "*"): kept, dropped, dropped up to
# the next start mark.
long() { # NAME COUNT-OF-A TAIL
    { printf '\x00*'; head -c "$2" /dev/zero | tr '\0' 'A'; printf "$3"; } >"$dir/$1"
}
long bound-kept     1023 '\r\n'
long bound-dropped  1024 '\r\n'
long long-frame     1100 '\r\n*01:E1,00=00\r\n'

#!/usr/bin/env bash
# completion_test.sh COMPLETION TELVORA: the bash completion of telvora, driven as bash drives it
# (COMP_WORDS and the completion function). `telvora ports` is a stand-in printing a list in
# the program's format: the real one would probe the machine's own serial ports.
set -uo pipefail
completion=$1
program=$2

bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
telvora=$bin/telvora
cat >"$telvora" <<'LIST'
#!/bin/sh
# The completion asks for the list in English, whatever the locale.
[ "$*" = "--lang en ports" ] || exit 2
cat <<'PORTS'
bench-a
    Virtual port: /tmp/telvora-0/ports/bench-a -> /dev/pts/7
bench-b
    Virtual port: /tmp/telvora-0/ports/bench-b -> /dev/pts/9
usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0 (ttyUSB0)
    Device: /dev/ttyUSB0
    Maker: FTDI
PORTS
LIST
chmod +x "$telvora"

# shellcheck source=/dev/null
source "$completion"

failures=0
# check "WORDS TYPED" "EXPECTED, one per line, sorted": the last word is the one completed.
check()
{
    local line=$1 expected=$2
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$telvora
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _telvora
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    expected=$(printf '%s\n' "$expected" | sort)
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$line'"
        echo "  expected: $(echo "$expected" | tr '\n' ' ')"
        echo "  got:      $(echo "$got" | tr '\n' ' ')"
        failures=$((failures + 1))
    else
        echo "ok: '$line'"
    fi
}

check "telvora " $'ports\ninfo\nread\nset\nwatch\nscan\nconfig\ncheckout'
check "telvora ch" "checkout"
check "telvora checkout --m" "--module"
check "telvora checkout --site s.json --module 0" "$(printf '%02d\n' 1 2 3 4 5 6 7 8 9)"
check "telvora checkout --paper " $'a4\nletter'
check "telvora checkout --n" "--new"
check "telvora read --s" "--site"
check "telvora --site s.json set 7 1 " ""
check "telvora s" $'set\nscan'
check "telvora --json wa" "watch"
check "telvora --port bench-a r" "read"
check "telvora --port bench" $'bench-a\nbench-b'
check "telvora --port " $'bench-a\nbench-b\nusb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0'
check "telvora info --port usb" "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0"
check "telvora read --port bench-b" "bench-b"
check "telvora read --port nosuch" ""
check "telvora --rate 1" $'1200\n19200\n115200'
check "telvora scan --rate 9600 --rate 5" "57600"
check "telvora --id 3" $'30\n31\n32'
check "telvora --v" $'--version'
check "telvora scan --i" $'--id\n--ids'
check "telvora read --i" "--id"
check "telvora config " $'read\nwrite\ndefault\ndiff'
check "telvora --port bench-a config d" $'default\ndiff'
check "telvora config write --v" $'--verify\n--version'
check "telvora config read -" $'-o\n--port\n--rate\n--id\n--json\n--log\n--help\n--version\n--rs485\n--rs485-config\n--echo\n--guard\n--lang'
check "telvora info --rs" $'--rs485\n--rs485-config'
check "telvora --rs485 " $'off\nkernel\nrts'
check "telvora --echo o" $'on\noff'
check "telvora --rs485 rts --guard 5 wa" "watch"
check "telvora set " "$(printf 'all\n'; seq 1 40)"
check "telvora set 4" $'4\n40'
check "telvora --port bench-a set all " $'0\n1'
check "telvora set 7 1 " ""
check "telvora --la" "--lang"
check "telvora --lang " $'en\nde\nzh_CN'
check "telvora --lang z" "zh_CN"
check "telvora --lang de r" "read"
check "telvora read --lang de --p" "--port"
check "telvora --lang de set 7 " $'0\n1'

# What the program's own --help offers is offered: its commands, in its order, and each
# command's options as its usage line names them; and every option --help lists. The help is
# read in English, whatever the locale.
program() { "$program" --lang en "$@"; }
commands=$(program --help | sed -n '/^Commands/,/^$/p' | sed -n 's/^  \([a-z]\+\).*/\1/p')
[ -n "$commands" ] || { echo "no commands in telvora --help"; failures=$((failures + 1)); }
check "telvora " "$commands"
# offered "WORDS TYPED" OPTION: whether completing the last word offers OPTION.
offered()
{
    read -r -a COMP_WORDS <<<"$1"
    COMP_WORDS[0]=$telvora
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _telvora
    printf '%s\n' "${COMPREPLY[@]}" | grep -qx -- "$2"
}
# An option --help lists is offered before a command or after one of them.
for option in $(program --help | grep -o -- '^ *--[a-z0-9-]\+' | tr -d ' ' | sort -u); do
    found=0
    for command in "" $commands; do
        offered "telvora${command:+ $command} $option" "$option" && found=1 && break
    done
    if [ $found -eq 0 ]; then
        echo "FAIL: 'telvora --help' lists $option, the completion does not offer it"
        failures=$((failures + 1))
    fi
done
for command in $commands; do
    # The usage runs from "Usage:" to the first empty line; its lowercase words after the
    # command are the subcommands an option may belong to ("config write FILE [--verify]").
    usage=$(program "$command" --help 2>/dev/null | sed -n '/^Usage: /,/^$/p')
    subcommands=$(sed -n 's/^Usage: telvora [a-z]* //p' <<<"$usage" | grep -o '\b[a-z]\+\b' | sort -u)
    for option in $(grep -o -- '--[a-z-]\+' <<<"$usage" | sort -u); do
        found=0
        for sub in "" $subcommands; do
            offered "telvora $command${sub:+ $sub} $option" "$option" && found=1 && break
        done
        if [ $found -eq 0 ]; then
            echo "FAIL: 'telvora $command ... $option' does not complete the option its usage names"
            failures=$((failures + 1))
        fi
    done
done

[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }

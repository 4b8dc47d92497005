#!/usr/bin/env python3
"""The numpy peer of a full-size AWG_KE SINE download: the same work as the
library's download (the samples, their packing into the six RAMs' words of
both passes, the endpoint-2 packets' bytes) as a plain vectorised numpy
script, timed side by side with the library's download in the same process,
and checked against the library's own output: the words against
zevra.words, the packets against the EP2OUT packets of a text trace of
`zevra download` of the same definition (the mismatch counts are printed;
the timings mean something only when both are 0).

    PYTHONPATH=build-bench/python taskset -c 9 /usr/bin/python3 bench/numpy_peer.py build-bench/zevra
"""
import os
import subprocess
import sys

import numpy as np

import zevra

from bench_common import CLOCK, D0, SAMPLES, full_sine_file, loaded_awg, median_seconds

SAMPLE_CLOCK = 2 * CLOCK  # AWG_KE takes two samples a clock

# The AWG_KE wiring (DWG_KB low pass, high pass): for each of the six words,
# where its bits 17 .. 0 come from (sK.B: bit B of sample K of the address).
WIRING = [
    ["s11.1 1 s3.1 s10.1 s2.1 s1.1 s0.1 s3.2 s10.2 s1.2 s8.2 s3.3 s2.3 s9.3 s1.3 s0.3 s11.4 s2.4",
     "s2.8 s11.8 s0.7 s1.7 s9.7 s2.7 s3.7 s8.6 s1.6 s10.6 s3.6 s0.5 s1.5 s2.5 s10.5 s3.5 s0.4 s1.4",
     "s1.8 s0.8 s3.9 s10.9 s2.9 s1.9 s0.9 s3.10 s10.10 s1.10 s8.10 s3.11 s2.11 s9.11 s1.11 s8.11 "
     "s15.11 s0.11",
     "s15.1 1 s7.1 s14.1 s6.1 s5.1 s4.1 s7.2 s14.2 s5.2 s12.2 s7.3 s6.3 s13.3 s5.3 s4.3 s15.4 s6.4",
     "s6.8 s15.8 s4.7 s5.7 s13.7 s6.7 s7.7 s12.6 s5.6 s14.6 s7.6 s4.5 s5.5 s6.5 s14.5 s7.5 s4.4 s5.4",
     "s5.8 s4.8 s7.9 s14.9 s6.9 s5.9 s4.9 s7.10 s14.10 s5.10 s12.10 s7.11 s6.11 s13.11 s5.11 "
     "s12.11 1 s4.11"],
    ["1 1 1 1 1 s9.1 s8.1 s11.2 s2.2 s9.2 s0.2 s11.3 s10.3 1 1 s8.3 s3.4 s10.4",
     "s10.8 s3.8 s8.7 1 1 s10.7 s11.7 s0.6 s9.6 s2.6 s11.6 s8.5 s9.5 1 1 s11.5 s8.4 s9.4",
     "s9.8 s8.8 s11.9 1 1 s9.9 s8.9 s11.10 s2.10 s9.10 s0.10 s11.11 s10.11 1 1 1 I1 0",
     "1 1 1 1 1 s13.1 s12.1 s15.2 s6.2 s13.2 s4.2 s15.3 s14.3 1 1 s12.3 s7.4 s14.4",
     "s14.8 s7.8 s12.7 1 1 s14.7 s15.7 s4.6 s13.6 s6.6 s15.6 s12.5 s13.5 1 1 s15.5 s12.4 s13.4",
     "s13.8 s12.8 s15.9 1 1 s13.9 s12.9 s15.10 s6.10 s13.10 s4.10 s15.11 s14.11 1 1 M3 M2 M1"],
]
PER_ADDRESS = 16
PI = 3.1415926  # the generator's value of pi
UPAGES = 16
PACKET = 1023
HEADER = 3
PAYLOAD_WORDS = (PACKET - HEADER) // 3
CONTROL = (1, 2)  # the (pass, RAM) carrying the control bits
INTNP_DELAY = 8  # the module's INTNP delay (width 1)


def sample_codes():
    """The DAC codes: (sin * 0.9875 + 1) * 0x800, rounded half up, the sine
    of x * d0 / sample clock * 2 pi as the generator takes it."""
    x = np.arange(SAMPLES, dtype=np.float64) * D0 / SAMPLE_CLOCK
    v = np.sin(x * 2 * PI)
    scaled = (v * 0.9875 + 1) * 0x800
    code = np.trunc(scaled)
    code += np.abs(scaled - code) >= 0.5
    return code.astype(np.uint32) & 0xFFF


def words(codes):
    """The words of both passes: an array (passes, RAMs, addresses)."""
    s = codes.reshape(-1, PER_ADDRESS)
    out = np.zeros((2, 6, s.shape[0]), dtype=np.uint32)
    bits = {}
    for p, layout in enumerate(WIRING):
        for r, text in enumerate(layout):
            w = out[p, r]
            for pos, token in enumerate(text.split()):
                shift = 17 - pos
                if token == "1":
                    w |= np.uint32(1 << shift)
                elif token.startswith("s"):
                    k, b = map(int, token[1:].split("."))
                    if (k, b) not in bits:
                        bits[(k, b)] = (s[:, k] >> b) & 1
                    w |= bits[(k, b)] << shift
                elif token == "I1":
                    # the INT1 flag of the address's first sample n: n < 16 or n > 0x1000
                    first = np.arange(s.shape[0], dtype=np.uint32) * PER_ADDRESS
                    w |= ((first < 16) | (first > 0x1000)).astype(np.uint32) << shift
                # M1..M3, 0: no markers in this definition
    return out


def packets(words_):
    """The endpoint-2 packets of every stream (pass, RAM) in the order they
    are sent, as one byte array, and each packet's length."""
    addresses = words_.shape[2]
    upage = -(-addresses // UPAGES)
    chunks, lengths = [], []
    for p in range(words_.shape[0]):
        for r in range(words_.shape[1]):
            code = ((r & 3) << 6) | (((r & 12) << 2) if r >= 4 else 0)
            # a transfer word carries RAM bits 16 and 17 in its bits 22 and 23
            w = words_[p, r]
            transfer = (w & 0xFFFF) | ((w & 0x30000) << 6)
            if (p, r) == CONTROL:
                # the INTNP marker: bit 0 of the word INTNP_DELAY before each uPage's end
                ends = np.minimum(np.arange(upage, addresses + upage, upage), addresses)
                transfer[ends - INTNP_DELAY] |= 1
            payload = transfer.view(np.uint8).reshape(-1, 4)[:, :3]
            for first in range(0, addresses, upage):
                part = payload[first:first + upage].reshape(-1)
                full = part.size // (3 * PAYLOAD_WORDS)
                block = np.empty((full, PACKET), dtype=np.uint8)
                block[:, 0] = code + 1
                block[:1, 0] = code
                block[:, 1] = (PACKET - HEADER) & 0xFF
                block[:, 2] = (PACKET - HEADER) >> 8
                block[:, HEADER:] = part[:full * 3 * PAYLOAD_WORDS].reshape(full, -1)
                rest = part[full * 3 * PAYLOAD_WORDS:]
                last = np.empty(HEADER + rest.size, dtype=np.uint8)
                last[0] = code + (2 if full else 3)
                last[1], last[2] = rest.size & 0xFF, rest.size >> 8
                last[HEADER:] = rest
                chunks += [block.reshape(-1), last]
                lengths += [PACKET] * full + [last.size]
    return np.concatenate(chunks), lengths


def peer():
    w = words(sample_codes())
    return w, packets(w)


def traced_packets(zevra_cli, path, folder):
    """The EP2OUT packets of one `zevra download` of the definition."""
    trace = os.path.join(folder, "download.trace")
    env = dict(os.environ, ZEVRA_SIM="AWG_KE:7", ZEVRA_TRACE=trace)
    subprocess.run([zevra_cli, "download", path, "awg", "7", "-q", "--log-dir", folder],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    out = []
    with open(trace) as f:
        for line in f:
            if not line.startswith("EP2OUT "):
                continue
            data = bytearray()
            for item in line.split(":", 1)[1].split():
                value, _, repeat = item.partition("*")
                data += bytes([int(value, 16)]) * (int(repeat) if repeat else 1)
            out.append(bytes(data))
    return out


def mismatched_packets(flat, lengths, library):
    """Packets of the peer that differ from the library's data packets (the
    peer's sequence aligned at its first packet), plus any count
    difference."""
    ours, at = [], 0
    for n in lengths:
        ours.append(flat[at:at + n].tobytes())
        at += n
    try:
        start = library.index(ours[0])
    except ValueError:
        return len(ours)
    theirs = library[start:start + len(ours)]
    return sum(a != b for a, b in zip(ours, theirs)) + abs(len(ours) - len(theirs))


def main():
    zevra_cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench/zevra")
    with full_sine_file() as (folder, path):

        w, (flat, lengths) = peer()
        word_mismatches = sum(
            int(np.count_nonzero(zevra.words(path, model="AWG_KE", half=p).T != w[p]))
            for p in range(2))
        packet_mismatches = mismatched_packets(flat, lengths,
                                               traced_packets(zevra_cli, path, folder))

        awg, download = loaded_awg(path)
        library = median_seconds(download)
        numpy_time = median_seconds(peer)
        awg.Dispose()
    print(f"numpy peer: {numpy_time:.3f} s, library download: {library:.3f} s, "
          f"library / numpy {library / numpy_time:.3f} (target at most 0.2); "
          f"mismatches: words {word_mismatches} of {w.size}, packets {packet_mismatches} "
          f"of {len(lengths)}")
    return 0 if word_mismatches == 0 and packet_mismatches == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

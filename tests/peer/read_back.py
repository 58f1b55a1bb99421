"""Reads SFF files back with Biopython, an SFF parser independent of this project.

usage: read_back.py ORIGINAL COPY [ORIGINAL COPY ...]

Exits 0 when every COPY holds the same reads as its ORIGINAL (names, whole sequences,
qualities, flowgrams, flow indexes and clip points), 1 otherwise, 2 without Biopython.
"""
import sys

try:
    from Bio import SeqIO
except ImportError:
    sys.exit(2)


def reads(path):
    out = []
    for r in SeqIO.parse(path, "sff"):
        a = r.annotations
        out.append((r.id, str(r.seq), r.letter_annotations["phred_quality"],
                    a["flow_values"], a["flow_index"], a["clip_qual_left"],
                    a["clip_qual_right"], a["clip_adapter_left"], a["clip_adapter_right"],
                    a["flow_chars"], a["flow_key"]))
    return out


status = 0
args = sys.argv[1:]
for original, copy in zip(args[::2], args[1::2]):
    want, got = reads(original), reads(copy)
    if not want or want != got:
        print(f"{copy}: {len(got)} reads differ from the {len(want)} of {original}")
        status = 1
sys.exit(status)

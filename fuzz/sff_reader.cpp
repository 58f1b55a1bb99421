// getSFF on bytes in memory: every block pulled, with the memory that reading takes bounded
// by the input's size; then the file re-encoded by putSFF and decoded again, field by field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Ombris/Sequence/SFF.hpp"
#include "fuzz/AllocationMeter.hpp"
#include "fuzz/Checks.hpp"

using namespace ombris;
using namespace ombris::sff;
using fuzzsupport::require;

namespace {

// A block that the writer can encode so that the reader gives it back unchanged.
bool lengthsHeld(const ReadBlock& b) {
    return b.read_header.name_length >= 0 && b.read_header.num_bases >= 0;
}

void roundTrip(const CommonHeader& header, const std::vector<ReadBlock>& blocks) {
    CommonHeader written = header;
    written.num_reads = static_cast<std::int32_t>(blocks.size());
    ByteSink image;
    putSFF(image, SFF{written, Stream<ReadBlock>::fromVector(blocks)});

    // Anything the writer made must read back without error.
    SFF again = getSFF(Input(Bytes::adopt(std::move(image))));
    const CommonHeader& h = again.common_header;
    require(h.index_offset == 0 && h.index_length == 0, "the writer writes no index");
    require(h.num_reads == written.num_reads, "num_reads round trip");
    require(h.key_length == header.key_length, "key_length round trip");
    require(h.flow_length == header.flow_length, "flow_length round trip");
    require(h.flowgram_fmt == header.flowgram_fmt, "flowgram_fmt round trip");
    require(h.flow == header.flow, "flow round trip");
    require(h.key == header.key, "key round trip");
    for (const ReadBlock& expected : blocks) {
        std::optional<ReadBlock> got = again.read_blocks.next();
        require(got.has_value(), "every block written is read back");
        const ReadHeader& r = got->read_header;
        const ReadHeader& e = expected.read_header;
        require(r.name_length == e.name_length, "name_length round trip");
        require(r.num_bases == e.num_bases, "num_bases round trip");
        require(r.clip_qual_left == e.clip_qual_left, "clip_qual_left round trip");
        require(r.clip_qual_right == e.clip_qual_right, "clip_qual_right round trip");
        require(r.clip_adapter_left == e.clip_adapter_left, "clip_adapter_left round trip");
        require(r.clip_adapter_right == e.clip_adapter_right, "clip_adapter_right round trip");
        require(r.read_name == e.read_name, "read_name round trip");
        require(got->flow_data == expected.flow_data, "flow_data round trip");
        require(got->flow_index == expected.flow_index, "flow_index round trip");
        require(got->bases == expected.bases, "bases round trip");
        require(got->quality == expected.quality, "quality round trip");
    }
    require(!again.read_blocks.next().has_value(), "no block beyond num_reads");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input = Bytes::copyOf({data, size});

    {
        fuzzsupport::AllocationMeter meter;
        try {
            SFF sff = getSFF(Input(input));
            fuzzsupport::requireDecodedHeader(sff.common_header);
            while (std::optional<ReadBlock> block = sff.read_blocks.next())
                fuzzsupport::requireDecodedBlock(*block, sff.common_header.flow_length);
        } catch (const FatalError&) {
        }
        fuzzsupport::requireBoundedMemory(meter.peak(), size);
    }

    std::optional<CommonHeader> header;
    std::vector<ReadBlock> blocks;
    try {
        SFF sff = getSFF(Input(input));
        header = sff.common_header;
        while (std::optional<ReadBlock> block = sff.read_blocks.next()) {
            if (lengthsHeld(*block)) {
                blocks.push_back(std::move(*block));
            } else {
                // Not a round trip, but the writer must still encode it safely.
                ByteSink scratch;
                putReadBlock(scratch, header->flow_length, *block);
            }
        }
    } catch (const FatalError&) {
        // The blocks given out before the failure stay valid and are written.
    }
    if (!header)
        return 0;
    if (header->flow_length >= 0 && header->key_length >= 0) {
        roundTrip(*header, blocks);
    } else {
        ByteSink scratch;
        putCommonHeader(scratch, *header);
    }
    return 0;
}

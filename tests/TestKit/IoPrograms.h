#pragma once

#include <cstdint>
#include <vector>

namespace TestKit {

// Small graphics programs (header and code) that reach the corners of the attribute interface:
// attributes addressed through an index register, and tessellation interfaces that use the
// highest per-vertex location beside per-patch values. Written with MaxwellCode so that every
// word is visible; the comments of each function say what the program computes, so a renderer
// can check its values.
class IoPrograms {
public:
    // Vertex program, every attribute access indexed (ALD/AST with offset 0 and an index register):
    //   position   = in attribute 0
    //   out attr 0 = in attribute 1
    //   out attr 2 = (0, in attribute 1 .z, 0, 1)   (component 1 stored through an index; the
    //                                                 rest keeps the output initialisation)
    //   every other output attribute up to 15 = (0, 0, 0, 1)
    static std::vector<std::uint8_t> IndexedVertex();

    // Tessellation control program (3 output vertices), attributes indexed:
    //   gl_out[i].position = gl_in[i].position
    //   out attr 0 [i]     = in attribute 0 of vertex i (read and written through an index)
    //   outer levels = inner levels = 4.0
    //   per-patch 0 = position x of vertex i (x), addressed directly beside the indexed ones
    static std::vector<std::uint8_t> IndexedTessellationControl();

    // Tessellation evaluation program (triangles), attributes indexed:
    //   position   = in attribute 0 of vertex 0 (read through an index)
    //   out attr 0 = in attribute 1 of vertex 1 (read and written through an index)
    static std::vector<std::uint8_t> IndexedTessellationEvaluation();

    // Tessellation control program (3 output vertices), direct accesses at the extremes:
    //   gl_out[i].position = gl_in[i].position
    //   out attr 31 [i]    = gl_in[i].position
    //   per-patch 0 = 4.0 (x), per-patch 29 = position x of vertex i (x)
    //   outer levels = inner levels = 4.0
    static std::vector<std::uint8_t> ExtremeTessellationControl();

    // Tessellation control program (3 output vertices) writing one per-vertex user attribute
    // (location 0 to 31) and one per-patch value (index 0 to 30):
    //   gl_out[i].position = gl_in[i].position, out attr location [i] = gl_in[i].position,
    //   per-patch index = 4.0 (x), outer levels = inner levels = 4.0
    static std::vector<std::uint8_t> PatchTessellationControl(std::uint32_t perVertexLocation,
                                                              std::uint32_t perPatchIndex);

    // Tessellation control program (3 output vertices) writing clip distances of its own vertex:
    //   gl_out[i].position = gl_in[i].position
    //   gl_out[i].clip distance 1 = gl_in[i].position x, clip distance 2 = gl_in[i].position y
    //   outer levels = inner levels = 4.0
    static std::vector<std::uint8_t> ClipDistanceTessellationControl();

    // Tessellation evaluation program (triangles) reading what ExtremeTessellationControl writes:
    //   position   = attribute 31 of vertex 0
    //   out attr 0 = (per-patch 0 .x, per-patch 29 .x, 0, 1)
    static std::vector<std::uint8_t> ExtremeTessellationEvaluation();
};

} // namespace TestKit

@ Textured image span: r5g6b5 image onto an r5g6b5 target, plain copy.
@ Member 0x0300025A of the default shader 0x0300026E (no colour key, no blend).
@
@ attribute 0 0x021302      target format r5g6b5
@ attribute 91 0x021302     image format r5g6b5
@ attribute 115 2           selection keys of the image draw
@ attribute 2 0
@ attribute 31 -1           no depth interpolant
@ attribute 5 0
@ attribute 37 3            interpolants: 0 (unused), 1 u, 2 v
@ attribute 42 4            gradient spans

        .syntax unified
        .arm
        .text
        .include "textured_span.inc"

span:
        span_begin 1, 1
span_loop:
        texel_address 1
        ldrh    r1, [r2]
        strh    r1, [r12], #2
        span_next
        span_end

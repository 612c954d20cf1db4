@ Textured image span: x8r8g8b8 image onto an x8r8g8b8 target, plain copy
@ (the unused top byte is written as 0xFF).
@ Member 0x030002A6 of the default shader 0x0300026E (no colour key, no blend).
@
@ attribute 0 0x0B0304      target format x8r8g8b8
@ attribute 91 0x0B0304     image format x8r8g8b8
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
        span_begin 2, 2
span_loop:
        texel_address 2
        ldr     r1, [r2]
        orr     r1, r1, #0xFF000000
        str     r1, [r12], #4
        span_next
        span_end

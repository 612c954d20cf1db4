@ Textured image span: x8r8g8b8 image onto an x8r8g8b8 target with the
@ colour key and the colour's constant alpha: a texel whose low 24 bits are
@ magenta (0xFF00FF) leaves the target pixel as it is; any other is blended
@ per channel as (texel * a + target * (255 - a)) >> 8, a = the colour alpha
@ >> 8, and written with the top byte 0xFF. With a = 0 nothing is drawn.
@ Member 0x030002D0 of the blending shader 0x0300028B.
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

@ blend_byte SHIFT: blends the channel at bits SHIFT..SHIFT+7 of the texel
@ (r0) and the target pixel (r1) with a (r14) and adds the result into r2;
@ r3, r8 and r9 are overwritten.
        .macro  blend_byte shift
        mov     r3, r0, lsr #\shift
        and     r3, r3, #0xFF
        mov     r8, r1, lsr #\shift
        and     r8, r8, #0xFF
        sub     r3, r3, r8              @ s - d
        rsb     r8, r8, r8, lsl #8      @ d * 255
        mla     r9, r3, r14, r8         @ (s - d) * a + d * 255 = s * a + d * (255 - a)
        mov     r9, r9, lsr #8
        orr     r2, r2, r9, lsl #\shift
        .endm

span:
        span_begin 2, 2
        ldr     r14, [r0, #CTX_CONST_ALPHA]
        mov     r14, r14, lsr #8
        cmp     r14, #255
        movhi   r14, #255
        cmp     r14, #0
        beq     span_done
span_loop:
        texel_address 2
        ldr     r0, [r2]                @ texel
        bic     r2, r0, #0xFF000000     @ the key: 0xFF00FF in the low 24 bits
        eor     r2, r2, #0x00FF0000
        cmp     r2, #0xFF
        beq     span_skip
        ldr     r1, [r12]               @ target pixel
        stmdb   sp!, {r3, r8, r9}       @ the row pitch and the image limits make room
        mov     r2, #0xFF000000
        blend_byte 16
        blend_byte 8
        blend_byte 0
        str     r2, [r12]
        ldmia   sp!, {r3, r8, r9}
span_skip:
        add     r12, r12, #4
        span_next
        span_end

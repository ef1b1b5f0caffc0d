# f's recorded size ends inside its second instruction.
	.text
	.globl	f
	.type	f, @function
f:
	nop
	movabsq	$0x1122334455667788, %rax
	ret
	.size	f, 4
	.globl	g
	.type	g, @function
g:
	ret
	.size	g, 1

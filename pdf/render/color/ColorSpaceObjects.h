#pragma once
// What a colour-space object names before its family is looked at.
class TPDFObject;

// Some writers put a family without parameters into an array of one: [/DeviceGray], [/DeviceRGB],
// [/DeviceCMYK], [/Pattern]. Such an array stands for the name it holds, which is returned; any other
// object (references resolved by the caller) is returned as it is.
TPDFObject* PlainColorSpace(TPDFObject* space);

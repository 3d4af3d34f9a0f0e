// A library that needs a name no program provides.

extern "C" void HostFunctionThatNobodyHas();

extern "C" void CallMissing()
{
    HostFunctionThatNobodyHas();
}

// sqlbench is not built yet: the program ends at once without a reply.
int main()
{
    return 0;
}

// filled by the capacity-table work

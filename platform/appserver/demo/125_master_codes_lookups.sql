-- Master data: the cycle-plan list 80133000 a window of the master-data menu.

update t_sys_privilege set type = 1 where id = 80133000 and type <> 1;

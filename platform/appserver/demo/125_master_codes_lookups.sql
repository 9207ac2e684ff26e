-- Master data: commodity codes unique over the whole table (a copy or a second workstation
-- saving a code already there is refused by the key and answered with the dialog's code
-- question); the cycle-plan list 80133000 a window of the master-data menu.

create unique index if not exists ux_bas_commodities_dict_code
  on T_Bas_Commodities_Dict(code collate QELCI);

update t_sys_privilege set type = 1 where id = 80133000 and type <> 1;

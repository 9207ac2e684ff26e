2drop view v_sys_User
create view v_sys_User as select p.id, u.code, substring(u.password, 1, 12) password from T_Bas_user u join T_Bas_Personnel_Files p on p.id = u.personnelfilesid
select password from v_sys_User
